#pragma once

#include "TestSupport/TemporaryFolder.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace skyloom::test {

// A Wayland desktop for the client's process tests: the compositor of GNOME (mutter), of KDE (kwin) or weston, drawing
// its outputs as windows of the test's own X display (nested), so that xdotool types and clicks at it as a person does
// and the X server gives back what it shows. Each runs on a session bus of its own (dbus-daemon), with its socket in
// the runtime folder it is given, and starts no X server of its own: every visible window of the display is one of its
// outputs, laid side by side from the left in the order of their names.
class NestedCompositor {
public:
    enum class Kind { mutter, kwin, weston };

    struct Output {
        QSize size; // in the display's pixels
        int scale = 1;
    };

    // mutter takes outputs of one size only; kwin one size and one scale.
    explicit NestedCompositor(Kind kind, std::vector<Output> outputs = {{QSize(1024, 768), 1}});
    ~NestedCompositor();
    NestedCompositor(const NestedCompositor&) = delete;
    NestedCompositor& operator=(const NestedCompositor&) = delete;

    static std::string name(Kind kind);

    // Starts the bus and the compositor in `environment`, which holds the X display (DISPLAY) and a runtime folder of
    // mode 0700 (XDG_RUNTIME_DIR), and waits until the compositor listens and shows its outputs on the display, ready
    // to pass the pointer's moves on to its clients. False when it did not within `timeoutMs`; failure() then says
    // why.
    bool start(const QProcessEnvironment& environment, int timeoutMs);
    // Ends the compositor and its bus, and waits for them.
    void stop();

    // What a client of this desktop runs with: the toolkit on Wayland, this compositor's socket and bus, and the
    // desktop's name as its session sets it.
    std::vector<std::pair<QString, QString>> clientVariables() const;
    // Whether it draws a background of its own on the desktop, a while after it started; kwin's stays black.
    bool drawsABackground() const { return fKind != Kind::kwin; }
    // The size of the display that holds every output side by side.
    QSize displaySize() const;
    // The X windows of the outputs, from the left.
    QStringList outputWindows() const;
    // Why it did not start.
    QString failure() const;
    // Has the compositor write down each message that it and its clients exchange from its start (the protocol
    // library's own record), among what it prints: asked before start().
    void recordProtocol() { fRecordsProtocol = true; }
    // Has kwin take its desktop's shortcuts (Ctrl+F1 to switch desktops, Super+arrows to tile a window), as a user's
    // desktop does; asked before start(). Without it kwin leaves every key to its clients; mutter and weston always
    // take theirs.
    void takeDesktopShortcuts() { fTakesDesktopShortcuts = true; }
    // What the compositor printed so far.
    QString printed() const;

private:
    bool startBus(int timeoutMs);
    QString program();
    QStringList arguments() const;
    QProcessEnvironment compositorEnvironment() const;
    std::filesystem::path socketPath() const;
    std::filesystem::path printedFile() const;
    QString tool(const QString& program, const QStringList& arguments) const;
    bool showsItsOutputs() const;
    void layOutOutputs() const;
    void passPointerMotionOn() const;

    Kind fKind;
    std::vector<Output> fOutputs;
    QProcessEnvironment fEnvironment;
    QString fBusAddress;
    QString fFailure;
    bool fRecordsProtocol = false;
    bool fTakesDesktopShortcuts = false;
    // kwin's own binary holds a file capability that a container refuses to run: a copy of it without runs.
    TemporaryFolder fFolder;
    QProcess fBus;
    QProcess fCompositor;
};

} // namespace skyloom::test
