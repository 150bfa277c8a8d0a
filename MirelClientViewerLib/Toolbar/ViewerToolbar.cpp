/*
 * Builds the session toolbar from a list of identifiers. Each identifier becomes a QAction that
 * carries it as its object name, and refreshing, validation and icon changes find the item again
 * by that name. Items are mostly replaced rather than changed: configure and setRelativeMouseMode
 * rebuild the whole bar, refresh swaps single items. Their state is read from the controller and
 * clicks go to the delegate, both held weakly and possibly gone. New actions start out enabled, so
 * applyValidation has to follow every insertion.
 */
#include "Toolbar/ViewerToolbar.h"

#include "Screens/QtScreenProvider.h"
#include "Views/ViewerResources.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>
#include <cctype>

namespace skyloom {

namespace {

using A = ViewerToolbarAction;

QString identifier(A action) {
    const auto raw = rawValue(action);
    // The length is passed along, so the text needs no terminating null.
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

std::optional<A> actionOf(const QString& identifier) {
    return viewerToolbarActionFromRawValue(identifier.toStdString());
}

// The image names of an action, off and on; empty for actions without an image.
std::pair<const char*, const char*> imageNames(A action) {
    switch (action) {
    case A::apps:
        return {"Apps", "Apps"};
    case A::switchWindows:
        return {"SwitchWindows", "SwitchWindows"};
    case A::homeFolders:
        return {"FileBrowser", "FileBrowser"};
    case A::clipboard:
        return {"Clipboard", "Clipboard"};
    case A::microphone:
        return {"MicOff", "MicOn"};
    case A::webcam:
        return {"WebcamOff", "WebcamOn"};
    case A::preferences:
        return {"Settings", "Settings"};
    case A::toggleFullscreen:
        return {"Fullscreen", "FullscreenExit"};
    case A::toggleFullscreenSelectedMonitors:
    case A::toggleFullscreenAllMonitors:
        return {"MultiMonitor", "MultiMonitor"};
    case A::notifications:
        return {"Notifications", "NotificationsActive"};
    case A::userProfile:
        return {"Profile", "Profile"};
    default:
        return {"", ""};
    }
}

// The feature switch that enables an action's item; true for the items every session has.
bool featureEnabled(A action, const ViewerFeatureConfiguration& features) {
    switch (action) {
    case A::apps:
        return features.appsFeature;
    case A::switchWindows:
        return features.switchWindowsFeature;
    case A::homeFolders:
        return features.homeFoldersFeature;
    case A::clipboard:
        return features.clipboardWindowFeature;
    case A::microphone:
        return features.microphoneFeature;
    case A::webcam:
        return features.webcamFeature;
    case A::preferences:
        return features.preferencesFeature;
    // The three share one switch here. The two monitor variants also have switches of their own,
    // which makeFullscreenItem reads when it fills the menu.
    case A::toggleFullscreen:
    case A::toggleFullscreenSelectedMonitors:
    case A::toggleFullscreenAllMonitors:
        return features.toggleFullscreenFeature;
    case A::userProfile:
        return features.userProfileFeature;
    case A::disconnect:
        return features.disconnectFeature;
    case A::endSession:
        return features.endSessionFeature;
    case A::switchUser:
        return features.switchUserFeature;
    case A::learnMore:
        return features.learnMoreFeature;
    case A::notifications:
    case A::relativeMouseMode:
        return true;
    }
    // Reached only by a value without a case above; such an action stays disabled.
    return false;
}

// The application's style, except that the toolbar's panel is drawn in tiles. The style draws the panel's edges as
// translucent lines across the whole width, and the raster engine hands a translucent fill of about a hundred spans or
// more (a line's pixels, a rectangle's rows) to the shared thread pool in parts and waits for all of them: on a busy
// machine every repaint of the toolbar held the main thread until pool threads were scheduled, once per part. A tile
// has too few spans for that, so the whole panel is drawn on the painting thread; its pixels are the same.
class TiledPanelStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        // Only the toolbar panel is tiled. Other elements, and calls without the option or painter
        // needed for tiling, go straight to the base style.
        if (element != CE_ToolBar || option == nullptr || painter == nullptr || painter->device() == nullptr) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // In device pixels, well under the raster engine's threshold.
        constexpr double kTileDevicePixels = 64;
        // The tile is measured in logical pixels: 64 at a ratio of 1, 32 at a ratio of 2. The
        // lower bound of 1 keeps the loops below moving forward at extreme ratios.
        const int tile = std::max(1, static_cast<int>(kTileDevicePixels / painter->device()->devicePixelRatioF()));
        const auto area = option->rect;
        // QRect's bottom and right are the last pixels inside, hence the <=. An area 100 wide at x
        // = 0 with tiles of 64 is drawn from 0 and from 64.
        for (int top = area.top(); top <= area.bottom(); top += tile) {
            for (int left = area.left(); left <= area.right(); left += tile) {
                painter->save();
                // Each pass draws the panel with its full rectangle and lets only one tile
                // through, so edges and gradients meet across tiles. Intersecting respects a clip
                // that is already set. Without the save and restore around it, the second tile
                // would be intersected with the first and nothing more would be drawn.
                painter->setClipRect(QRect(left, top, tile, tile), Qt::IntersectClip);
                QProxyStyle::drawControl(element, option, painter, widget);
                painter->restore();
            }
        }
    }
};

std::string withoutWhitespace(std::string text) {
    // remove_if only moves the kept characters forward; erase cuts off the rest. The parameter is
    // unsigned because isspace is undefined for negative values, which bytes of non-ASCII text can
    // be where char is signed.
    text.erase(std::remove_if(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; }),
               text.end());
    return text;
}

} // namespace

ViewerToolbar::ViewerToolbar(const QString& identifier, std::shared_ptr<const ScreenProvider> screenProvider,
                             QWidget* parent)
    : QToolBar(parent),
      fScreenProvider(screenProvider ? std::move(screenProvider) : std::make_shared<QtScreenProvider>()),
      fTranslationKeysLookup{{A::apps, "Applications"},
                             {A::switchWindows, "Switch Windows"},
                             {A::homeFolders, "Files"},
                             {A::clipboard, "Clipboard"},
                             {A::microphone, "Microphone"},
                             {A::webcam, "Camera"},
                             {A::preferences, "Preferences"},
                             {A::toggleFullscreen, "EnterFullScreen"},
                             {A::toggleFullscreenSelectedMonitors, "EnterFullScreenSelectedMonitors"},
                             {A::toggleFullscreenAllMonitors, "EnterFullScreenAllMonitors"},
                             // The menu of leaving the session: disconnect, end session, switch user.
                             {A::userProfile, "Session Menu"},
                             {A::notifications, "Notifications"},
                             {A::disconnect, "Disconnect"},
                             {A::endSession, "End Session"},
                             {A::switchUser, "Switch User"},
                             {A::learnMore, "Learn More"}} {
    setObjectName(identifier);
    // QProxyStyle takes ownership of its base style, so it gets a new instance of the same name
    // and not the application's own style object.
    auto* style = new TiledPanelStyle(QStyleFactory::create(QApplication::style()->name()));
    // setStyle does not take ownership; the parent makes the style go with the toolbar.
    style->setParent(this);
    setStyle(style);
    setMovable(false);
    setFloatable(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(22, 22));
    buildItemIdentifiers();
    // There is no controller yet, so the microphone, webcam, fullscreen and notification items
    // cannot be made and are left out. configure inserts them by rebuilding the bar.
    insertAllItems();
    applyValidation();
}

void ViewerToolbar::configure(std::weak_ptr<IViewerToolbarController> controller,
                              std::weak_ptr<IViewerToolbarDelegate> delegate) {
    fController = std::move(controller);
    fDelegate = std::move(delegate);
    // actions() returns a copy of the list, so items can be removed while looping. The identifiers
    // do not depend on the controller and are reused as they are.
    for (QAction* current : actions()) {
        removeItem(current);
    }
    insertAllItems();
    applyValidation();
}

void ViewerToolbar::refresh() {
    // Replacing items asks the controller for its state; a refresh requested while one is under
    // way is dropped, not queued.
    if (fRefreshInProgress) {
        LOG_INFO(logger, "Toolbar refresh is already in-progress, ignore refresh");
        return;
    }
    fRefreshInProgress = true;
    // An action whose item is not in the bar is passed over by refreshItem. In relative mouse mode
    // that holds for all of these, so only the validation has an effect.
    for (const A action : {A::apps, A::switchWindows, A::homeFolders, A::microphone, A::webcam, A::preferences,
                           A::toggleFullscreen, A::notifications, A::userProfile}) {
        refreshItem(action);
    }
    applyValidation();
    fRefreshInProgress = false;
}

void ViewerToolbar::setEnabled(bool enabled) {
    if (fIsEnabled == enabled) {
        return;
    }
    fIsEnabled = enabled;
    refresh();
    // refresh returns early when another one is running; this call applies the new state in that
    // case too.
    applyValidation();
}

void ViewerToolbar::setRelativeMouseMode(bool enabled, const std::string& exitRelativeModeText) {
    LOG_INFO(logger, "Relative MouseMode changed (enabled: {})", enabled ? "true" : "false");
    fRelativeMouseModeLabelText = QString::fromStdString(exitRelativeModeText);
    // The text and the flag must be set before the rebuild: buildItemIdentifiers chooses the list
    // by the flag, and the label copies the text when it is made. There is no early return for an
    // unchanged flag, so a new text alone is shown as well.
    fRelativeMouseModeEnabled = enabled;
    for (QAction* current : actions()) {
        removeItem(current);
    }
    buildItemIdentifiers();
    insertAllItems();
    applyValidation();
}

QAction* ViewerToolbar::item(const QString& identifier) const {
    // Space items share their names, so a search for one of those gives the first in the bar.
    for (QAction* current : actions()) {
        if (current->objectName() == identifier) {
            return current;
        }
    }
    return nullptr;
}

bool ViewerToolbar::validateItem(const QString& identifier) const {
    const auto action = actionOf(identifier);
    if (!fIsEnabled || !action) {
        return false;
    }
    // The configuration may be a temporary with no other owner. It lives until the end of this
    // statement, which is long enough for the reference passed here.
    return featureEnabled(*action, *configuration()->viewerFeatureConfiguration);
}

std::string ViewerToolbar::label(A action) const {
    const auto found = fTranslationKeysLookup.find(action);
    if (found == fTranslationKeysLookup.end()) {
        return std::string(rawValue(action));
    }
    const auto controller = fController.lock();
    // The key is the English text without its spaces, and the text itself goes along as the second
    // argument: "Switch Windows" is looked up as "SwitchWindows". Without a controller the
    // untranslated text is shown.
    return controller ? controller->translate(withoutWhitespace(found->second), found->second) : found->second;
}

QIcon ViewerToolbar::imageFor(A action, bool isOn) {
    const auto [off, on] = imageNames(action);
    const std::string name = isOn ? on : off;
    return name.empty() ? QIcon() : ViewerResources::image(name);
}

void ViewerToolbar::buildItemIdentifiers() {
    fAllowedItems.clear();
    if (fRelativeMouseModeEnabled) {
        // The stretching space on either side keeps the label in the middle of the bar.
        fAllowedItems = {kFlexibleSpace, identifier(A::relativeMouseMode), kFlexibleSpace};
        return;
    }
    fAllowedItems.push_back(kFlexibleSpace);
    // Added outside the loop because the first item has no fixed spaces before it; each later one
    // is preceded by two.
    fAllowedItems.push_back(identifier(A::apps));
    for (const A action : {A::switchWindows, A::homeFolders, A::microphone, A::webcam, A::preferences,
                           A::toggleFullscreen, A::notifications, A::userProfile}) {
        appendSpaces();
        fAllowedItems.push_back(identifier(action));
    }
    fAllowedItems.push_back(kFlexibleSpace);
}

void ViewerToolbar::appendSpaces() {
    // Two spaces of 6 pixels each, so neighbouring items are at least 12 pixels apart.
    fAllowedItems.push_back(kSpace);
    fAllowedItems.push_back(kSpace);
}

void ViewerToolbar::insertAllItems() {
    for (const QString& id : fAllowedItems) {
        insertItem(id, nullptr);
    }
}

bool ViewerToolbar::insertItem(const QString& identifier, QAction* before) {
    QAction* created = makeToolbarItem(identifier);
    if (created == nullptr) {
        // An identifier without an item is skipped, while the spaces listed around it are still
        // inserted.
        return false;
    }
    created->setObjectName(identifier);
    // A null position appends, which is how insertAllItems keeps the order of the list;
    // refreshItem passes the old item to take its place.
    insertAction(before, created);
    if (created->menu()) {
        // The button exists only once the action is in the toolbar, so this cannot be done in
        // makeToolbarItem. InstantPopup opens the menu on a plain click instead of after holding
        // the button down.
        if (auto* button = qobject_cast<QToolButton*>(widgetForAction(created))) {
            button->setPopupMode(QToolButton::InstantPopup);
        }
    }
    return true;
}

QAction* ViewerToolbar::makeToolbarItem(const QString& identifier) {
    // Spaces are handled first, as they are layout and have no action to look up.
    if (identifier == kFlexibleSpace || identifier == kSpace) {
        return makeSpace(identifier == kFlexibleSpace);
    }
    const auto action = actionOf(identifier);
    if (!action) {
        return nullptr;
    }
    switch (*action) {
    case A::apps:
    case A::switchWindows:
    case A::homeFolders:
    case A::clipboard:
    case A::preferences:
        return makeButtonItem(*action, imageFor(*action, false));
    case A::microphone:
        return makeMicrophoneItem();
    case A::webcam:
        return makeWebcamItem();
    case A::toggleFullscreen:
        return makeFullscreenItem();
    case A::notifications: {
        // The image depends on whether there are notifications, which only the controller knows;
        // without it there is no item.
        const auto controller = fController.lock();
        return controller ? makeButtonItem(A::notifications, imageFor(A::notifications, controller->hasNotifications()))
                          : nullptr;
    }
    case A::userProfile:
        // The temporary configuration outlives the call, so makeProfileMenu may hold a reference
        // into it.
        return makeMenuToolbarItem(A::userProfile, imageFor(A::userProfile, false), makeProfileMenu(*configuration()));
    case A::relativeMouseMode:
        return makeRelativeMouseModeItem();
    default:
        return nullptr;
    }
}

QAction* ViewerToolbar::makeSpace(bool flexible) {
    auto* spacer = new QWidget;
    if (flexible) {
        spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    } else {
        spacer->setFixedWidth(6);
    }
    auto* space = new QWidgetAction(this);
    // The action takes ownership of the widget, so removing the item later frees the spacer as
    // well.
    space->setDefaultWidget(spacer);
    return space;
}

QAction* ViewerToolbar::makeButtonItem(A action, const QIcon& image) {
    auto* button = new QAction(image, QString::fromStdString(label(action)), this);
    button->setToolTip(button->text());
    const QString id = identifier(action);
    // The identifier is captured by value and the handler looks up everything else when the click
    // comes, so no pointer to an item that may since have been replaced is kept. With the toolbar
    // as context, the connection ends when the toolbar is destroyed.
    connect(button, &QAction::triggered, this, [this, id] { handleToolbarItem(id); });
    return button;
}

QAction* ViewerToolbar::makeMenuToolbarItem(A action, const QIcon& image, QMenu* menu) {
    // This action belongs to the menu. The toolbar shows it as a button, and removeItem has to
    // delete the menu to get rid of it.
    QAction* menuItem = menu->menuAction();
    menuItem->setIcon(image);
    menuItem->setText(QString::fromStdString(label(action)));
    menuItem->setToolTip(menuItem->text());
    return menuItem;
}

QAction* ViewerToolbar::makeMicrophoneItem() {
    const auto controller = fController.lock();
    if (!controller) {
        return nullptr;
    }
    const bool available = controller->isMicrophoneAvailable();
    QAction* button =
        makeButtonItem(A::microphone, imageFor(A::microphone, available && controller->isMicrophoneEnabled()));
    if (!available) {
        // Without a microphone the item stays visible with its "off" image, but a click does
        // nothing. Its enabled state is not decided here: applyValidation sets that from the
        // feature switch.
        disconnect(button, &QAction::triggered, this, nullptr);
    }
    return button;
}

QAction* ViewerToolbar::makeWebcamItem() {
    const auto controller = fController.lock();
    if (!controller) {
        return nullptr;
    }
    const bool available = controller->isWebcamAvailable();
    QAction* button = makeButtonItem(A::webcam, imageFor(A::webcam, available && controller->isWebcamEnabled()));
    // As for the microphone: the item is shown, but its click is not connected.
    if (!available) {
        disconnect(button, &QAction::triggered, this, nullptr);
    }
    return button;
}

QAction* ViewerToolbar::makeFullscreenItem() {
    const auto controller = fController.lock();
    if (!controller) {
        return nullptr;
    }
    const bool full = controller->isFullscreen();
    // A choice of monitors makes sense only with two or more screens and while not in fullscreen.
    // Two screens in a window give the menu; the same two in fullscreen give a plain button with
    // the "FullscreenExit" image.
    if (fScreenProvider->localScreenCount() < 2 || full) {
        return makeButtonItem(A::toggleFullscreen, imageFor(A::toggleFullscreen, full));
    }
    // The member is copied and not bound by reference, because the configuration returned here may
    // be destroyed at the end of this statement.
    const auto features = configuration()->viewerFeatureConfiguration;
    auto* menu = new QMenu(this);
    if (features->toggleFullscreenFeature) {
        addMenuEntry(menu, A::toggleFullscreen);
    }
    if (features->toggleFullscreenSelectedMonitorsFeature) {
        addMenuEntry(menu, A::toggleFullscreenSelectedMonitors);
    }
    if (features->toggleFullscreenAllMonitorsFeature) {
        addMenuEntry(menu, A::toggleFullscreenAllMonitors);
    }
    return makeMenuToolbarItem(A::toggleFullscreen, imageFor(A::toggleFullscreen, false), menu);
}

QAction* ViewerToolbar::makeRelativeMouseModeItem() {
    // Copies the text as it is now; a later change shows only after the rebuild in
    // setRelativeMouseMode.
    auto* text = new QLabel(fRelativeMouseModeLabelText);
    text->setTextInteractionFlags(Qt::NoTextInteraction);
    text->setContentsMargins(8, 4, 8, 4);
    auto* labelItem = new QWidgetAction(this);
    labelItem->setDefaultWidget(text);
    return labelItem;
}

QMenu* ViewerToolbar::makeProfileMenu(const ViewerConfiguration& configuration) {
    const auto& features = *configuration.viewerFeatureConfiguration;
    auto* menu = new QMenu(this);
    // The separator is added together with this entry, so the menu does not start with a line when
    // the entry is left out.
    if (features.learnMoreFeature) {
        addMenuEntry(menu, A::learnMore);
        menu->addSeparator();
    }
    if (features.disconnectFeature) {
        addMenuEntry(menu, A::disconnect);
    }
    if (features.endSessionFeature) {
        addMenuEntry(menu, A::endSession);
    }
    if (features.switchUserFeature) {
        addMenuEntry(menu, A::switchUser);
    }
    return menu;
}

void ViewerToolbar::addMenuEntry(QMenu* menu, A action) {
    QAction* entry = menu->addAction(QString::fromStdString(label(action)));
    const QString id = identifier(action);
    // An entry may bear the same name as a toolbar item, as toggleFullscreen does. They do not
    // clash, since item() searches the toolbar's own actions and not those inside menus.
    entry->setObjectName(id);
    connect(entry, &QAction::triggered, this, [this, id] { handleToolbarMenuItem(id); });
}

void ViewerToolbar::refreshItem(A action) {
    QAction* current = item(identifier(action));
    if (current == nullptr) {
        return;
    }
    // The new item goes in before the old one leaves, because the old one marks the place. If no
    // new item can be made, for instance because the controller is gone, the old one is removed
    // all the same, and later refreshes will not find it; only a full rebuild brings it back.
    insertItem(identifier(action), current);
    removeItem(current);
}

void ViewerToolbar::removeItem(QAction* current) {
    removeAction(current);
    // A click may be running in the item that goes: it is deleted once the click is over.
    if (QMenu* menu = current->menu()) {
        // The menu owns its action and entries, so deleting it frees them all; deleting only the
        // action would leave the menu behind.
        menu->deleteLater();
    } else {
        current->deleteLater();
    }
}

// The profile menu keeps its own enabled state whether the toolbar is enabled
// or not: while the toolbar waits (automatic reconnect, a display layout
// change) Disconnect and End Session must stay within reach.
void ViewerToolbar::applyValidation() {
    const QString profile = identifier(A::userProfile);
    for (QAction* current : actions()) {
        const QString id = current->objectName();
        if (id == profile) {
            current->setEnabled(featureEnabled(A::userProfile, *configuration()->viewerFeatureConfiguration));
        } else if (id != kFlexibleSpace && id != kSpace) {
            current->setEnabled(validateItem(id));
        }
    }
}

void ViewerToolbar::handleToolbarItem(const QString& id) {
    const auto action = actionOf(id);
    // The locked pointers keep both objects alive until the handler ends, even if the action makes
    // their owners let go of them.
    const auto delegate = fDelegate.lock();
    const auto controller = fController.lock();
    if (!delegate || !controller || !action) {
        return;
    }
    // The delegate acts first, so that the controller, asked afterwards, reports the state after
    // the click: switching the microphone on changes the image to "MicOn" at once.
    delegate->handleToolbarAction(*action);
    if (*action == A::microphone) {
        updateItemImage(A::microphone, controller->isMicrophoneEnabled());
    } else if (*action == A::webcam) {
        updateItemImage(A::webcam, controller->isWebcamEnabled());
    }
}

void ViewerToolbar::handleToolbarMenuItem(const QString& id) {
    const auto action = actionOf(id);
    // Unlike handleToolbarItem this needs no controller, as menu entries have no image that
    // follows a state.
    if (const auto delegate = fDelegate.lock(); delegate && action) {
        delegate->handleToolbarAction(*action);
    }
}

void ViewerToolbar::updateItemImage(A action, bool isOn) {
    for (QAction* current : actions()) {
        // Searches by name because the action just handled may have refreshed the toolbar and
        // replaced the item that was clicked.
        if (current->objectName() == identifier(action)) {
            current->setIcon(imageFor(action, isOn));
        }
    }
}

std::shared_ptr<ViewerConfiguration> ViewerToolbar::configuration() const {
    if (const auto controller = fController.lock()) {
        if (auto configuration = controller->getViewerConfiguration()) {
            return configuration;
        }
    }
    // Callers dereference the result without a check, so a missing controller or configuration
    // gives a default one, made anew on each call.
    return std::make_shared<ViewerConfiguration>();
}

} // namespace skyloom
