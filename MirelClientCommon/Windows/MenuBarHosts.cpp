#include "Windows/MenuBarHosts.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QProxyStyle>

#include <algorithm>

namespace skyloom {

namespace {

// The application's style, except that pressing and releasing Alt does not
// take the keyboard to the menu bar.
class NoAltKeyNavigationStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_MenuBar_AltKeyNavigation) {
            return 0;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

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
    QMenuBar* menuBar = window->menuBar();
    menuBar->setNativeMenuBar(false);
    if (kind == MenuBarHostKind::streamingWindow) {
        // The remote session's programs use Alt on its own (to reach their
        // own menus, for instance): in a streaming window it must not move
        // the keyboard to the client's menu bar.
        auto* style = new NoAltKeyNavigationStyle;
        style->setParent(menuBar);
        menuBar->setStyle(style);
    }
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
