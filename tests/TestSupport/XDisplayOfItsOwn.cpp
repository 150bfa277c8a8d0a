#include "TestSupport/XDisplayOfItsOwn.h"

#include <QDeadlineTimer>

namespace skyloom::test {

namespace {

// What a start of Xvfb or openbox may take at most on a slow, loaded machine.
constexpr int kStartMs = 30000;
// How long to wait for the window manager to end between two looks at the display.
constexpr int kLookMs = 50;

} // namespace

XDisplayOfItsOwn::~XDisplayOfItsOwn() {
    stop();
}

std::string XDisplayOfItsOwn::start(const QString& screen, const QProcessEnvironment& environment,
                                    bool withWindowManager) {
    fEnvironment = environment;
    if (auto failure = startServer(screen); !failure.empty()) {
        return failure;
    }
    fEnvironment.insert("DISPLAY", fName);
    return withWindowManager ? startWindowManager() : std::string();
}

void XDisplayOfItsOwn::stop() {
    for (auto* process : {&fWindowManager, &fServer}) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            process->waitForFinished();
        }
    }
}

QProcessEnvironment XDisplayOfItsOwn::environment() const {
    return fEnvironment;
}

// A server resets when its last client leaves, and then drops a client whose connection it took while the one before
// was leaving, before answering it: the window manager, started while the checks below come and go, fails to open the
// display then. This server never resets. It takes a free display and writes its number once it listens.
std::string XDisplayOfItsOwn::startServer(const QString& screen) {
    fServer.setProcessEnvironment(fEnvironment);
    fServer.start("Xvfb", {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"});
    QString number;
    const QDeadlineTimer deadline(kStartMs);
    while (!number.endsWith('\n') && fServer.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        fServer.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        number += QString::fromLatin1(fServer.readAllStandardOutput());
    }
    if (!number.endsWith('\n')) {
        return "Xvfb did not start: " + fServer.readAllStandardError().toStdString();
    }
    fName = ":" + number.trimmed();
    return {};
}

// It manages the display, or it ended having said why.
std::string XDisplayOfItsOwn::startWindowManager() {
    fWindowManager.setProcessEnvironment(fEnvironment);
    fWindowManager.start("openbox", {});
    const QDeadlineTimer deadline(kStartMs);
    while (fWindowManager.state() != QProcess::NotRunning && !isManaged() && !deadline.hasExpired()) {
        fWindowManager.waitForFinished(kLookMs);
    }
    if (fWindowManager.state() != QProcess::Running || !isManaged()) {
        return "openbox did not take " + fName.toStdString() + ": " +
               fWindowManager.readAllStandardError().toStdString();
    }
    return {};
}

bool XDisplayOfItsOwn::isManaged() const {
    QProcess look;
    look.setProcessEnvironment(fEnvironment);
    look.start("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
    look.waitForFinished(kStartMs);
    return look.readAllStandardOutput().contains("window id");
}

} // namespace skyloom::test
