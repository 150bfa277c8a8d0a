#pragma once

#include "Windows/IEndUserAgreementWindowController.h"

#include "Logging/LogManager.h"
#include "Utilities/AcknowledgementsReader.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

namespace skyloom {

// The licence agreement: the agreement text with the client's version and the
// licences of the contained packages, a check box for the automatic upload of
// client logs, Accept (stores the acceptance and the choice, closes) and Quit
// (ends the application, stores no acceptance). Links in the text open in the
// browser only when they are https; the view itself never leaves the text.
// Main thread only.
class EndUserAgreementWindowController : public IEndUserAgreementWindowController {
public:
    struct Resources {
        // Folder holding "EULA.html" and "allLicenses.plist".
        std::string folder = ":/";
        // The client's build version.
        std::string bundleVersion;
        // Ends the application; terminateApplication when left empty.
        std::function<void()> terminate;
    };

    // Asks the application to quit, as its Quit command does.
    static void terminateApplication();

    EndUserAgreementWindowController();
    explicit EndUserAgreementWindowController(Resources resources);
    ~EndUserAgreementWindowController() override;

    void configure(std::shared_ptr<ISkyloomClientManager> skyloomClientManager, std::shared_ptr<IUIUtility> uiUtility,
                   std::shared_ptr<ISkyloomSettingsService> settingsService) override;
    void show(std::function<void()> accepted) override;
    void closeWindow();

    void onAcceptPressed();
    void onQuitPressed();
    void onClientLoggingChecked();
    // The HTML the window shows.
    std::string assembleEulaFile() const;
    // A link of the text was clicked: handed to the browser when https, never
    // followed inside the window.
    void linkActivated(const QUrl& url);

    QWidget* window();
    QTextBrowser* eulaWebView() const { return fEulaWebView; }
    QPushButton* acceptButton() const { return fAcceptButton; }
    QPushButton* quitButton() const { return fQuitButton; }
    QCheckBox* checkboxClientLogging() const { return fCheckboxClientLogging; }
    QLabel* lblClientLoggingDescription() const { return fLblClientLoggingDescription; }

private:
    void makeWindow();
    void windowDidLoad();
    void setLocalizedTexts();
    void setAccessibilityLabels();

    LoggerPtr logger;
    Resources fResources;
    AcknowledgementsReader fAcknowledgementsReader;
    std::shared_ptr<ISkyloomClientManager> fSkyloomClientManager;
    std::shared_ptr<IUIUtility> fUiUtility;
    std::shared_ptr<ISkyloomSettingsService> fSettingsService;
    std::unique_ptr<QWidget> fWindow;
    QPointer<QTextBrowser> fEulaWebView;
    QPointer<QPushButton> fAcceptButton;
    QPointer<QPushButton> fQuitButton;
    QPointer<QCheckBox> fCheckboxClientLogging;
    QPointer<QLabel> fLblClientLoggingDescription;
    std::function<void()> fAccepted;
};

} // namespace skyloom
