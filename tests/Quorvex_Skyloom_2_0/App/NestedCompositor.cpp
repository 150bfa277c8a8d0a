#include "Quorvex_Skyloom_2_0/App/NestedCompositor.h"

#include "TestSupport/WaitUntil.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace skyloom::test {

namespace {

constexpr const char* kSocket = "wayland-skyloom-test";

bool allAlike(const std::vector<NestedCompositor::Output>& outputs, bool scaleToo) {
    return std::all_of(outputs.begin(), outputs.end(), [&](const NestedCompositor::Output& output) {
        return output.size == outputs.front().size && (!scaleToo || output.scale == outputs.front().scale);
    });
}

} // namespace

NestedCompositor::NestedCompositor(Kind kind, std::vector<Output> outputs) : fKind(kind), fOutputs(std::move(outputs)) {
    fBus.setProcessChannelMode(QProcess::SeparateChannels);
    fCompositor.setProcessChannelMode(QProcess::MergedChannels);
}

NestedCompositor::~NestedCompositor() {
    stop();
}

std::string NestedCompositor::name(Kind kind) {
    switch (kind) {
    case Kind::mutter:
        return "mutter";
    case Kind::kwin:
        return "kwin";
    case Kind::weston:
        return "weston";
    }
    return {};
}

bool NestedCompositor::start(const QProcessEnvironment& environment, int timeoutMs) {
    fEnvironment = environment;
    const bool alike = allAlike(fOutputs, fKind == Kind::kwin);
    if (fOutputs.empty() || (fKind != Kind::weston && !alike)) {
        fFailure = QString::fromStdString(name(fKind)) + " cannot show these outputs";
        return false;
    }
    if (!startBus(timeoutMs)) {
        return false;
    }
    const auto command = program();
    if (command.isEmpty()) {
        return false;
    }
    fCompositor.setProcessEnvironment(compositorEnvironment());
    // Into a file, which it never waits for as for a pipe that the test reads only now and then.
    fCompositor.setStandardOutputFile(QString::fromStdString(printedFile().string()));
    fCompositor.start(command, arguments());
    const bool up =
        waitUntil([&] { return fCompositor.state() == QProcess::NotRunning || showsItsOutputs(); }, timeoutMs);
    if (!up || fCompositor.state() != QProcess::Running) {
        fFailure = QString::fromStdString(name(fKind)) + " did not start: " + printed();
        return false;
    }
    layOutOutputs();
    passPointerMotionOn();
    return true;
}

// Its address is read once it listens; the bus ends with the test, not with a session of the user's.
bool NestedCompositor::startBus(int timeoutMs) {
    const auto runtime = fEnvironment.value("XDG_RUNTIME_DIR");
    fBus.setProcessEnvironment(fEnvironment);
    fBus.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1",
                               "--address=unix:path=" + runtime + "/bus"});
    QString printed;
    waitUntil(
        [&] {
            printed += QString::fromLocal8Bit(fBus.readAllStandardOutput());
            return printed.contains('\n') || fBus.state() == QProcess::NotRunning;
        },
        timeoutMs);
    fBusAddress = printed.section('\n', 0, 0).trimmed();
    if (fBusAddress.isEmpty()) {
        fFailure = "dbus-daemon did not start: " + QString::fromLocal8Bit(fBus.readAllStandardError());
        return false;
    }
    return true;
}

QString NestedCompositor::program() {
    switch (fKind) {
    case Kind::mutter:
        return "mutter";
    case Kind::weston:
        return "weston";
    case Kind::kwin:
        break;
    }
    const auto copy = QString::fromStdString((fFolder.path() / "kwin_wayland").string());
    if (!QFile::exists(copy) && !QFile::copy("/usr/bin/kwin_wayland", copy)) {
        fFailure = "kwin_wayland could not be copied";
        return {};
    }
    return copy;
}

QStringList NestedCompositor::arguments() const {
    const auto& first = fOutputs.front();
    const auto count = QString::number(fOutputs.size());
    switch (fKind) {
    case Kind::mutter:
        return {"--nested", "--wayland", "--no-x11", "--wayland-display", kSocket};
    case Kind::kwin: {
        QStringList kwin{"--x11-display",   fEnvironment.value("DISPLAY"),
                         "--socket",        kSocket,
                         "--width",         QString::number(first.size.width() / first.scale),
                         "--height",        QString::number(first.size.height() / first.scale),
                         "--scale",         QString::number(first.scale),
                         "--output-count",  count,
                         "--no-lockscreen", "--no-kactivities"};
        if (!fTakesDesktopShortcuts) {
            kwin << "--no-global-shortcuts";
        }
        return kwin;
    }
    case Kind::weston:
        break;
    }
    // Its outputs are named X1, X2, … on this backend; a section of the configuration sets each one's mode and scale.
    // No clock in the panel: the empty desktop stays as it was taken.
    std::string configuration = "[core]\nidle-time=0\n[shell]\nclock-format=none\n";
    for (std::size_t index = 0; index < fOutputs.size(); ++index) {
        const auto& output = fOutputs[index];
        configuration += "[output]\nname=X" + std::to_string(index + 1) +
                         "\nmode=" + std::to_string(output.size.width() / output.scale) + "x" +
                         std::to_string(output.size.height() / output.scale) +
                         "\nscale=" + std::to_string(output.scale) + "\n";
    }
    const auto file = fFolder.path() / "weston.ini";
    writeFile(file, configuration);
    // The pixman renderer, as no GPU is there; --debug lets weston-debug read its scene graph.
    return {"--backend=x11-backend.so",
            "--socket=" + QString(kSocket),
            "--config=" + QString::fromStdString(file.string()),
            "--output-count=" + count,
            "--use-pixman",
            "--idle-time=0",
            "--debug"};
}

QProcessEnvironment NestedCompositor::compositorEnvironment() const {
    auto environment = fEnvironment;
    // The compositors built on the toolkit choose their own platform, and none nests in another Wayland desktop.
    for (const auto* variable : {"QT_QPA_PLATFORM", "QT_QPA_PLATFORMTHEME", "WAYLAND_DISPLAY"}) {
        environment.remove(variable);
    }
    environment.insert("DBUS_SESSION_BUS_ADDRESS", fBusAddress);
    if (fRecordsProtocol) {
        environment.insert("WAYLAND_DEBUG", "server");
    }
    const auto& first = fOutputs.front();
    switch (fKind) {
    case Kind::mutter: {
        QStringList scales;
        for (const auto& output : fOutputs) {
            scales << QString::number(output.scale);
        }
        environment.insert("MUTTER_DEBUG_NUM_DUMMY_MONITORS", QString::number(fOutputs.size()));
        environment.insert("MUTTER_DEBUG_DUMMY_MODE_SPECS",
                           QString("%1x%2").arg(first.size.width()).arg(first.size.height()));
        environment.insert("MUTTER_DEBUG_DUMMY_MONITOR_SCALES", scales.join(','));
        break;
    }
    case Kind::kwin:
        // Drawn by the processor: the display offers OpenGL no way to take the windows' pictures.
        environment.insert("KWIN_COMPOSE", "Q");
        break;
    case Kind::weston:
        break;
    }
    return environment;
}

std::vector<std::pair<QString, QString>> NestedCompositor::clientVariables() const {
    static const std::map<Kind, QString> desktops{{Kind::mutter, "GNOME"}, {Kind::kwin, "KDE"}, {Kind::weston, ""}};
    std::vector<std::pair<QString, QString>> variables{{"QT_QPA_PLATFORM", "wayland"},
                                                       {"WAYLAND_DISPLAY", kSocket},
                                                       {"XDG_SESSION_TYPE", "wayland"},
                                                       {"DBUS_SESSION_BUS_ADDRESS", fBusAddress}};
    if (const auto& desktop = desktops.at(fKind); !desktop.isEmpty()) {
        variables.emplace_back("XDG_CURRENT_DESKTOP", desktop);
    }
    return variables;
}

QSize NestedCompositor::displaySize() const {
    QSize size(0, 0);
    for (const auto& output : fOutputs) {
        size = QSize(size.width() + output.size.width(), std::max(size.height(), output.size.height()));
    }
    return size;
}

std::filesystem::path NestedCompositor::socketPath() const {
    return std::filesystem::path(fEnvironment.value("XDG_RUNTIME_DIR").toStdString()) / kSocket;
}

QString NestedCompositor::tool(const QString& program, const QStringList& arguments) const {
    QProcess process;
    process.setProcessEnvironment(fEnvironment);
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The display's top-level windows that are mapped, by their names; mutter names its window only in the form that
// xdotool does not search.
QStringList NestedCompositor::outputWindows() const {
    static const QRegularExpression child(R"re(^\s+(0x[0-9a-f]+) "(.*)":)re", QRegularExpression::MultilineOption);
    std::map<QString, QString> byName;
    for (const auto& match : child.globalMatch(tool("xwininfo", {"-root", "-children"}))) {
        const auto window = match.captured(1);
        if (tool("xwininfo", {"-id", window}).contains("Map State: IsViewable")) {
            byName.emplace(match.captured(2) + " " + window, window);
        }
    }
    QStringList windows;
    for (const auto& [name, window] : byName) {
        windows << window;
    }
    return windows;
}

// mutter shows all its outputs in one window.
bool NestedCompositor::showsItsOutputs() const {
    const auto windows = fKind == Kind::mutter ? 1 : static_cast<qsizetype>(fOutputs.size());
    return std::filesystem::exists(socketPath()) && outputWindows().size() >= windows;
}

// The display has no window manager: the windows stay where they are put.
void NestedCompositor::layOutOutputs() const {
    int left = 0;
    const auto windows = outputWindows();
    for (qsizetype index = 0; index < windows.size() && fKind != Kind::mutter; ++index) {
        tool("xdotool", {"windowmove", windows[index], QString::number(left), "0"});
        left += fOutputs[static_cast<std::size_t>(index)].size.width();
    }
}

// Nested, mutter hands its clients no pointer motion until it has handled a button press: a client hears the pointer
// enter its window, and then nothing however the pointer moves, so that a click lands where the pointer entered. A
// click on the empty desktop, before any client opens a window, lets every later move through.
// Nested, weston takes the pointer's position only as the pointer enters an output's window, and after that adds each
// move to the position it holds. A pointer that already rested in the window as it opened leaves weston's pointer
// elsewhere, and every click then lands that far from the display's pointer: on another window, or on none. A move
// that would take weston's pointer beyond its output stops at the output's edge: from the top left, across the first
// output to its far corner and back, both pointers end in that corner.
void NestedCompositor::passPointerMotionOn() const {
    switch (fKind) {
    case Kind::mutter:
        tool("xdotool", {"click", "1"});
        return;
    case Kind::weston: {
        const auto& far = fOutputs.front().size;
        tool("xdotool", {"mousemove", "0", "0", "mousemove", QString::number(far.width() - 1),
                         QString::number(far.height() - 1), "mousemove", "0", "0"});
        return;
    }
    case Kind::kwin:
        return;
    }
}

QString NestedCompositor::failure() const {
    return fFailure;
}

std::filesystem::path NestedCompositor::printedFile() const {
    return fFolder.path() / "printed";
}

QString NestedCompositor::printed() const {
    return QString::fromStdString(readFile(printedFile()));
}

void NestedCompositor::stop() {
    for (auto* process : {&fCompositor, &fBus}) {
        if (process->state() == QProcess::NotRunning) {
            continue;
        }
        process->terminate();
        if (!process->waitForFinished(10000)) {
            process->kill();
            process->waitForFinished();
        }
    }
}

} // namespace skyloom::test
