#pragma once

#include "Menus/AppMenu.h"

#include "Windows/MenuBarHosts.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;
class QMenuBar;
class QWidget;

namespace skyloom {

// Draws a menu tree into one window's menu bar, replacing what an earlier
// drawing put there. Every item but a separator becomes an action whose
// object name is the item's identifier and whose data is its tag; siblings
// are sorted by their order.
//
// What the Linux desktop changes:
// - Hiding the application, hiding the others, showing all and bringing all
//   windows to the front are not things a Linux desktop lets an application
//   do, so those four items are left out. Quitting quits the client and
//   minimising minimises the window whose menu was used.
// - Key equivalents use Ctrl. In a streaming window the keyboard belongs to
//   the remote session: an item whose key is Ctrl with a letter shows no
//   shortcut there, so that the letter reaches the session.
// - A top-level menu with nothing to show is greyed out.
// - "&" in titles is shown as itself, never as a mnemonic marker.
// The old menus are deleted later, never at once: the drawing may run inside
// the action that one of them is reporting. Main thread only.
class MenuBarRenderer {
public:
    struct Callbacks {
        // A generated item was picked.
        std::function<void(QAction*)> onItem;
        // The icon of a generated item, when it stands for something that has one.
        std::function<std::optional<QImage>(const std::string& id, std::int64_t tag)> iconFor;
    };

    static constexpr int kIconSize = 20;

    MenuBarRenderer(MenuBarHostKind kind, Callbacks callbacks);

    void render(const AppMenu& tree, QMainWindow& window) const;
    // Checks or unchecks the rendered actions with this identifier and tag; false when there is none.
    static bool setItemState(QMenuBar& menuBar, const std::string& id, std::int64_t tag, bool checked);

private:
    // Items of a choice group are checkable and exclusive.
    void addItem(const AppMenuItem& item, QWidget& menu, QMainWindow& window, QActionGroup* choiceGroup) const;
    QAction* createAction(const AppMenuItem& item, QWidget& menu, QMainWindow& window, bool isTopLevel,
                          QActionGroup* choiceGroup) const;
    void attachAction(QAction& action, const AppMenuItem& item, QMainWindow& window) const;
    std::optional<QString> shortcutKey(const AppMenuItem& item) const;

    MenuBarHostKind fKind;
    Callbacks fCallbacks;
};

} // namespace skyloom
