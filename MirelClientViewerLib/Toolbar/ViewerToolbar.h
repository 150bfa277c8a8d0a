#pragma once

#include "Interfaces/IViewerToolbarController.h"
#include "Interfaces/IViewerToolbarDelegate.h"
#include "Logging/LogManager.h"
#include "Models/ViewerToolbarAction.h"
#include "Screens/ScreenProvider.h"

#include <QIcon>
#include <QToolBar>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QMenu;

namespace skyloom {

// The toolbar of a streaming window: one icon per session action
// (applications, switch windows, files, microphone, camera, preferences, full
// screen, notifications, profile), drawn from what its controller reports and
// enabled by the session's feature switches; every click goes to its delegate
// as a ViewerToolbarAction. While the mouse is captured in relative mode it
// shows nothing but a text label. It starts disabled: no item but the profile
// menu can be used until setEnabled(true), and disabling it again leaves the
// profile menu (Disconnect, End Session) usable.
//
// Each item is a QAction whose object name is its identifier (the action's raw
// value, or "flexible-space"/"space"). The full-screen item is a drop-down menu
// when there are two or more screens and the main window is not full screen;
// the profile item is always a drop-down menu.
//
// The controller and the delegate are held weakly (the window controller owns
// the window that owns this toolbar). Main thread only.
class ViewerToolbar : public QToolBar {
    Q_OBJECT

public:
    static inline const QString kFlexibleSpace = QStringLiteral("flexible-space");
    static inline const QString kSpace = QStringLiteral("space");

    // Without a provider the application's screens are counted.
    explicit ViewerToolbar(const QString& identifier, std::shared_ptr<const ScreenProvider> screenProvider = nullptr,
                           QWidget* parent = nullptr);

    // Stores the two and builds the items from them.
    void configure(std::weak_ptr<IViewerToolbarController> controller, std::weak_ptr<IViewerToolbarDelegate> delegate);

    // Builds the state-dependent items anew at their places.
    void refresh();
    void setEnabled(bool enabled);
    bool isItemsEnabled() const { return fIsEnabled; }
    void setRelativeMouseMode(bool enabled, const std::string& exitRelativeModeText);

    // The identifiers of the current item list, in order (27 normally, 3 in relative mouse mode).
    const std::vector<QString>& itemIdentifiers() const { return fAllowedItems; }
    // The current item of that identifier; null without one.
    QAction* item(const QString& identifier) const;
    // Whether an item of that identifier may be used now.
    bool validateItem(const QString& identifier) const;
    // The label of an action: translated through the controller when the action has one.
    std::string label(ViewerToolbarAction action) const;
    // The image of an action in that state; a null icon for actions without one.
    static QIcon imageFor(ViewerToolbarAction action, bool isOn);

private:
    void buildItemIdentifiers();
    void appendSpaces();
    void insertAllItems();
    // The item of that identifier, placed before `before` (at the end when null); false when it gets none.
    bool insertItem(const QString& identifier, QAction* before);
    QAction* makeToolbarItem(const QString& identifier);
    QAction* makeSpace(bool flexible);
    QAction* makeButtonItem(ViewerToolbarAction action, const QIcon& image);
    QAction* makeMenuToolbarItem(ViewerToolbarAction action, const QIcon& image, QMenu* menu);
    QAction* makeMicrophoneItem();
    QAction* makeWebcamItem();
    QAction* makeFullscreenItem();
    QAction* makeRelativeMouseModeItem();
    QMenu* makeProfileMenu(const ViewerConfiguration& configuration);
    void addMenuEntry(QMenu* menu, ViewerToolbarAction action);
    void refreshItem(ViewerToolbarAction action);
    void removeItem(QAction* item);
    void applyValidation();
    void handleToolbarItem(const QString& identifier);
    void handleToolbarMenuItem(const QString& identifier);
    void updateItemImage(ViewerToolbarAction action, bool isOn);
    std::shared_ptr<ViewerConfiguration> configuration() const;

    const LoggerPtr logger = LogManager::defaultLogger();
    std::shared_ptr<const ScreenProvider> fScreenProvider;
    std::vector<QString> fAllowedItems;
    std::weak_ptr<IViewerToolbarController> fController;
    std::weak_ptr<IViewerToolbarDelegate> fDelegate;
    bool fIsEnabled = false;
    bool fRelativeMouseModeEnabled = false;
    QString fRelativeMouseModeLabelText;
    bool fRefreshInProgress = false;
    const std::map<ViewerToolbarAction, std::string> fTranslationKeysLookup;
};

} // namespace skyloom
