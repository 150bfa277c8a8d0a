#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

class QMainWindow;

namespace skyloom {

// What a window's menu bar is for: the main window's carries every shortcut,
// a streaming window's leaves to the remote session the keys it needs.
enum class MenuBarHostKind { mainWindow, streamingWindow };

// The windows whose menu bar shows the application's menus. A Linux desktop
// has no menu bar of the application's own at the top of the screen, so each
// of the client's top-level windows that a user works in (the main window and
// every streaming window) carries the application's menus in its own menu bar.
// A window joins when it is made and leaves when it is destroyed; whoever
// renders the menus learns of a new window through hostAdded and draws the
// current menus into it at once. Main thread only.
class MenuBarHosts : public QObject {
    Q_OBJECT

public:
    struct Host {
        QMainWindow* window;
        MenuBarHostKind kind;
    };

    static MenuBarHosts& shared();

    // Gives the window its menu bar now, so that the window's size accounts
    // for it from the start, and announces the window.
    void add(QMainWindow* window, MenuBarHostKind kind);
    // The windows that still exist, in the order they joined.
    std::vector<Host> hosts() const;

signals:
    void hostAdded(QMainWindow* window, skyloom::MenuBarHostKind kind);

private:
    MenuBarHosts() = default;

    struct Entry {
        QPointer<QMainWindow> window;
        MenuBarHostKind kind;
    };
    std::vector<Entry> fHosts;
};

} // namespace skyloom
