#include "Windows/MenuBarHosts.h"

#include <QMainWindow>
#include <QMenuBar>

#include <algorithm>

namespace skyloom {

MenuBarHosts& MenuBarHosts::shared() {
    static MenuBarHosts hosts;
    return hosts;
}

void MenuBarHosts::add(QMainWindow* window, MenuBarHostKind kind) {
    if (window == nullptr) {
        return;
    }
    std::erase_if(fHosts, [window](const Entry& entry) { return entry.window.isNull() || entry.window == window; });
    // The desktop's own global menu bar, where one runs, would take the menus
    // out of the window; the client's menus belong to each window.
    window->menuBar()->setNativeMenuBar(false);
    fHosts.push_back({window, kind});
    emit hostAdded(window, kind);
}

std::vector<MenuBarHosts::Host> MenuBarHosts::hosts() const {
    std::vector<Host> alive;
    for (const auto& entry : fHosts) {
        if (!entry.window.isNull()) {
            alive.push_back({entry.window.data(), entry.kind});
        }
    }
    return alive;
}

} // namespace skyloom
