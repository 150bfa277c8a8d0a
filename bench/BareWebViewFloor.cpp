// The floor of the client's start-up and memory: a bare Qt Widgets program that shows a web view with a local page,
// the least a program hosting the portal page can do. It prints "shown <ms since the epoch>" once the page has
// loaded in the shown window, and then stays until its standard input closes. With --plain-window it is the floor of
// the client's window: it shows an empty window, prints the line once it is shown, and stays likewise.
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QWidget>

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

void printShown() {
    std::printf("shown %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
    std::fflush(stdout);
}

int runUntilInputCloses() {
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, qApp, [&input] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QApplication::quit();
        }
    });
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--plain-window") == 0) {
        QWidget window;
        window.resize(1024, 768);
        window.show();
        printShown();
        return runUntilInputCloses();
    }
    QTemporaryDir folder;
    const auto pagePath = folder.filePath(QStringLiteral("page.html"));
    QFile page(pagePath);
    page.open(QIODevice::WriteOnly);
    page.write("<!DOCTYPE html><html><head><title>Floor</title></head>"
               "<body><h1>Applications</h1><ul><li>Notepad</li><li>Terminal</li></ul></body></html>");
    page.close();

    QWebEngineView view;
    view.resize(1024, 768);
    QObject::connect(&view, &QWebEngineView::loadFinished, &view, [](bool) { printShown(); });
    view.show();
    view.load(QUrl::fromLocalFile(pagePath));
    return runUntilInputCloses();
}
