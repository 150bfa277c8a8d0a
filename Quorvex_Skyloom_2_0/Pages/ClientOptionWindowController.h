#pragma once

#include "Pages/IClientOptionWindowController.h"

#include "Logging/LogManager.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <memory>
#include <string>

namespace skyloom {

// The client options window: the installation's client id, the automatic log
// upload switch (stored at every toggle) and a start URL of the user's own,
// which must be a URL outside the service's web hosts. The URL is checked when
// editing ends and saved whenever the window is left (close button, closing,
// or turning to another window, which also closes it). Main thread only.
class ClientOptionWindowController : public IClientOptionWindowController {
public:
    ClientOptionWindowController();
    ~ClientOptionWindowController() override;

    void configure(std::shared_ptr<ISkyloomClientIdProvider> clientIdProvider,
                   std::shared_ptr<ISkyloomSettingsService> settingsService,
                   std::shared_ptr<ISkyloomSessionService> skyloomSessionService,
                   std::shared_ptr<IClientOptionWindowDelegate> clientOptionDelegate) override;
    void showWindow() override;
    void closeWindow() override;

    // Platform callbacks, also reached through the window's own events.
    void windowDidBecomeKey();
    void windowDidResignKey();
    void onClientLoggingSwitchToggled();
    void onCloseButtonClicked();
    void controlTextDidEndEditing();

    QWidget* window();
    QLabel* lblClientIdTextField() const { return fLblClientIdTextField; }
    QCheckBox* clientLoggingSwitch() const { return fClientLoggingSwitch; }
    QPushButton* btnCloseButton() const { return fBtnCloseButton; }
    QLineEdit* txtStartupURL() const { return fTxtStartupURL; }
    QLabel* lblStartupUrlMessage() const { return fLblStartupUrlMessage; }

private:
    class EventRouter;
    friend class EventRouter;

    void makeWindow();
    // False when the window closed itself for a missing collaborator.
    bool windowDidLoad();
    void setLocalizedTexts();
    void setAccessibilityLabels();
    void saveStartUpUrl();
    void closeThroughController();
    void reportMissingDependency(const char* message);
    void showVerdict(const std::string& text, bool accepted);

    LoggerPtr logger;
    std::shared_ptr<ISkyloomClientIdProvider> fClientIdProvider;
    std::shared_ptr<ISkyloomSettingsService> fSettingsService;
    std::shared_ptr<ISkyloomSessionService> fSkyloomSessionService;
    // Weak: the delegate (the client manager) owns the window manager that owns this window.
    std::weak_ptr<IClientOptionWindowDelegate> fClientOptionDelegate;
    std::unique_ptr<QWidget> fWindow;
    std::unique_ptr<EventRouter> fEventRouter;
    QPointer<QLabel> fLblClientIdTextField;
    QPointer<QCheckBox> fClientLoggingSwitch;
    QPointer<QPushButton> fBtnCloseButton;
    QPointer<QLabel> fLblSettingsTitle;
    QPointer<QLabel> fLblAutoUploadLabel;
    QPointer<QLabel> fLblAutoUploadDescription;
    QPointer<QLabel> fLblClientIdTitle;
    QPointer<QLabel> fLblClientIdDescription;
    QPointer<QLabel> fLblStartupURL;
    QPointer<QLabel> fLblStartupURLDescription;
    QPointer<QLineEdit> fTxtStartupURL;
    QPointer<QLabel> fLblStartupUrlMessage;
};

} // namespace skyloom
