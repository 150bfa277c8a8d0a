/*
 * Turns a tree of menu items into Qt menus and actions in one window's menu bar. render clears the
 * bar, sorts the top-level items and passes each to addItem, which has createAction build the
 * action and then calls itself for the entries below. An entry without a submenu goes on to
 * attachAction for its shortcut and handler. The object name and data set on each action are what
 * setItemState later searches by, so a check mark can change without a new drawing. The host kind
 * matters only for shortcuts.
 */
#include "Menus/MenuBarRenderer.h"

#include "Constants/MenuIds.h"

#include "Logging/LogManager.h"
#include "Utilities/StringExtensions.h"
#include "Windows/WindowMinimizing.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <array>

namespace skyloom {

namespace {

// Marks what a drawing made directly in the menu bar, so the next one can take it away.
constexpr const char* kRenderedProperty = "skyloomRenderedMenu";

// The items for which a Linux desktop has no equivalent.
constexpr std::array kLeftOutIds{"app-hide", "app-hide-others", "app-show-all", "window-bring-all-to-front"};

bool isLeftOut(const std::string& id) {
    // Each array entry is compared with a std::string, so the text decides and not the pointer.
    return std::find(kLeftOutIds.begin(), kLeftOutIds.end(), id) != kLeftOutIds.end();
}

// A title shows its "&" as it is instead of taking the next letter as a mnemonic.
QString titleOf(const AppMenuItem& item) {
    // "R&D" is handed to Qt as "R&&D", which it draws as "R&D".
    return QString::fromStdString(item.displayName()).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The application's icon drawn for the device pixel ratio of each screen, so that its menus show it sharp on any of
// them.
QIcon menuIcon(const QImage& image) {
    QIcon icon;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const qreal ratio = screen->devicePixelRatio();
        // At a ratio of 2 the box is 40 by 40 pixels, and a 100 by 50 image becomes 40 by 20
        // because its proportions are kept.
        auto scaled = image.scaled(QSize(MenuBarRenderer::kIconSize, MenuBarRenderer::kIconSize) * ratio,
                                   Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Tells Qt that the 40 pixels stand for 20 logical ones; without it the pixmap would count
        // as twice the intended size.
        scaled.setDevicePixelRatio(ratio);
        icon.addPixmap(QPixmap::fromImage(scaled));
    }
    return icon;
}

AppMenuItems sortedByOrder(const AppMenuItems& items) {
    // Sorts a copy, so the tree keeps its own order. The sort is stable: siblings with equal order
    // stay as the tree lists them.
    AppMenuItems sorted = items;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& left, const auto& right) { return left->sortOrder() < right->sortOrder(); });
    return sorted;
}

void markRendered(QObject& object) {
    object.setProperty(kRenderedProperty, true);
}

// Searches depth first, an action before its own submenu, and stops at the first one whose name
// and tag both match. An action drawn without a check mark becomes checkable here.
bool setStateIn(const QList<QAction*>& actions, const QString& id, std::int64_t tag, bool checked) {
    for (QAction* action : actions) {
        if (action->objectName() == id && action->data().toLongLong() == tag) {
            action->setCheckable(true);
            action->setChecked(checked);
            return true;
        }
        if (QMenu* submenu = action->menu(); submenu && setStateIn(submenu->actions(), id, tag, checked)) {
            return true;
        }
    }
    return false;
}

} // namespace

MenuBarRenderer::MenuBarRenderer(MenuBarHostKind kind, Callbacks callbacks)
    : fKind(kind), fCallbacks(std::move(callbacks)) {}

void MenuBarRenderer::render(const AppMenu& tree, QMainWindow& window) const {
    QMenuBar* menuBar = window.menuBar();
    // Detaching the actions first means that the old entries are out of the bar, and out of reach
    // of setItemState, even while their objects still wait to be deleted.
    for (QAction* action : menuBar->actions()) {
        menuBar->removeAction(action);
    }
    // Only direct children are looked at: nested menus and actions have their menu as parent and
    // go with it. Children without the mark, such as Qt's own helper widgets, stay.
    for (QObject* child : menuBar->children()) {
        if (child->property(kRenderedProperty).toBool()) {
            child->deleteLater();
        }
    }
    for (const auto& item : sortedByOrder(tree.items)) {
        addItem(*item, *menuBar, window, nullptr);
    }
}

void MenuBarRenderer::addItem(const AppMenuItem& item, QWidget& menu, QMainWindow& window,
                              QActionGroup* choiceGroup) const {
    // This comes before the sorted loop descends, so a left-out item takes its whole subtree with
    // it.
    if (isLeftOut(item.id)) {
        return;
    }
    if (item.isSeparator()) {
        auto* separator = new QAction(&menu);
        separator->setSeparator(true);
        separator->setVisible(!item.isHidden.value_or(false));
        markRendered(*separator);
        menu.addAction(separator);
        return;
    }
    const bool isTopLevel = qobject_cast<QMenuBar*>(&menu) != nullptr;
    QAction* action = createAction(item, menu, window, isTopLevel, choiceGroup);
    if (!item.hasItems()) {
        if (isTopLevel) {
            // A menu of the menu bar with nothing in it yet.
            action->setEnabled(false);
        }
        return;
    }
    // Not null here, because createAction makes a QMenu for every item that has items.
    QMenu* submenu = action->menu();
    // The resolutions are one choice among several.
    QActionGroup* group = item.id == MenuIds::displayResolution ? new QActionGroup(submenu) : nullptr;
    for (const auto& subItem : sortedByOrder(*item.items)) {
        addItem(*subItem, *submenu, window, group);
    }
    const auto actions = submenu->actions();
    // For example, the application template's File menu holds one entry, which is hidden for an
    // image builder; with nothing else merged in, File is greyed out. Separators don't count as
    // something to show.
    if (isTopLevel && std::none_of(actions.begin(), actions.end(),
                                   [](const QAction* entry) { return entry->isVisible() && !entry->isSeparator(); })) {
        // Every entry is hidden for this session: greyed out like an empty menu.
        action->setEnabled(false);
    }
}

QAction* MenuBarRenderer::createAction(const AppMenuItem& item, QWidget& menu, QMainWindow& window, bool isTopLevel,
                                       QActionGroup* choiceGroup) const {
    QAction* action = nullptr;
    // A top-level item gets a QMenu even when it has no entries. The action is then the menu's own
    // and is owned by it, so the mark goes on the menu and not on the action.
    if (item.hasItems() || isTopLevel) {
        auto* submenu = new QMenu(titleOf(item), &menu);
        markRendered(*submenu);
        action = submenu->menuAction();
    } else {
        action = new QAction(titleOf(item), &menu);
        markRendered(*action);
    }
    // A missing tag is stored as 0, so setItemState finds such an item with tag 0.
    const std::int64_t tag = item.tag.value_or(0);
    if (!isBlank(item.id)) {
        action->setObjectName(QString::fromStdString(item.id));
    }
    action->setData(QVariant::fromValue<qlonglong>(tag));
    action->setEnabled(item.isEnabled.value_or(true));
    action->setVisible(!item.isHidden.value_or(false));
    // Members of a choice group are checkable even when the item carries no check state, so that
    // one can be checked later and the group unchecks the previous one.
    action->setCheckable(item.isChecked.has_value() || choiceGroup != nullptr);
    action->setChecked(item.isChecked.value_or(false));
    if (choiceGroup != nullptr) {
        choiceGroup->addAction(action);
    }
    if (fCallbacks.iconFor) {
        if (const auto image = fCallbacks.iconFor(item.id, tag); image && !image->isNull()) {
            action->setIcon(menuIcon(*image));
        }
    }
    // Must follow setEnabled above, since attachAction reads the enabled state to decide whether
    // to connect the callback.
    if (!item.hasItems() && !isTopLevel) {
        attachAction(*action, item, window);
    }
    menu.addAction(action);
    return action;
}

void MenuBarRenderer::attachAction(QAction& action, const AppMenuItem& item, QMainWindow& window) const {
    if (const auto key = shortcutKey(item)) {
        action.setShortcut(QKeySequence(*key));
    }
    if (item.id == MenuIds::appQuit) {
        QObject::connect(&action, &QAction::triggered, [] {
            // Queued, so that quitting starts from the event loop after the menu action has
            // finished reporting.
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        });
        return;
    }
    // The user's own minimise, on every platform, so that the desktop's task bar or dock offers the window back.
    if (item.id == MenuIds::windowMinimize) {
        // The window is held through a QPointer, so a trigger after its destruction does nothing.
        QObject::connect(&action, &QAction::triggered, [target = QPointer<QMainWindow>(&window)] {
            if (target) {
                WindowMinimizing::minimize(*target);
            }
        });
        return;
    }
    // An item drawn disabled gets no callback, so making it usable takes a new drawing and not
    // just setEnabled. The callback is copied into the connection, which therefore doesn't depend
    // on this renderer staying alive.
    if (action.isEnabled() && fCallbacks.onItem) {
        QObject::connect(&action, &QAction::triggered,
                         [onItem = fCallbacks.onItem, target = &action] { onItem(target); });
    }
    LOG_TRACE(LogManager::defaultLogger(), "Customer action handler for menuId: {} attached", item.id);
}

// Quit gives Ctrl+Q, or Ctrl+Shift+Q in a streaming window; minimise gives Ctrl+M, or nothing
// there. Preferences defaults to Ctrl+, and keeps it in both, because a comma is not a letter,
// while a key of "p" becomes Ctrl+P and is dropped when streaming. Other items leave the key empty
// and get no shortcut.
std::optional<QString> MenuBarRenderer::shortcutKey(const AppMenuItem& item) const {
    QString key;
    if (item.id == MenuIds::appQuit) {
        key = QStringLiteral("Q");
    } else if (item.id == MenuIds::windowMinimize) {
        key = QStringLiteral("M");
    } else if (item.id == MenuIds::appPreferences) {
        key = QString::fromStdString(item.keyEquivalent.value_or(",")).toUpper();
    }
    if (key.isEmpty()) {
        return std::nullopt;
    }
    if (fKind == MenuBarHostKind::streamingWindow && key.size() == 1 && key.front().isLetter()) {
        // Ctrl and a letter belong to the remote session (its own applications
        // quit with Ctrl+Q); the client still quits from here, with Shift added.
        if (item.id == MenuIds::appQuit) {
            return QStringLiteral("Ctrl+Shift+") + key;
        }
        return std::nullopt;
    }
    return QStringLiteral("Ctrl+") + key;
}

bool MenuBarRenderer::setItemState(QMenuBar& menuBar, const std::string& id, std::int64_t tag, bool checked) {
    return setStateIn(menuBar.actions(), QString::fromStdString(id), tag, checked);
}

} // namespace skyloom
