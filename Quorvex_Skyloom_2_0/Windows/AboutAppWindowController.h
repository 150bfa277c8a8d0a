#pragma once

#include "Windows/IAboutAppWindowController.h"

#include "Logging/LogManager.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

namespace skyloom {

class ISkyloomClientManager;
class IUIUtility;

// The About window: logo, version, copyright line, a short licence text with
// links to the customer agreement, the service terms and the privacy notice,
// and a button that opens the licence notices window. Its texts are prepared
// once, when the window is made. Main thread only.
class AboutAppWindowController : public IAboutAppWindowController {
public:
    // `bundleVersionText` is the client's build version ("Version " is put in
    // front of it).
    explicit AboutAppWindowController(std::shared_ptr<ISkyloomClientManager> skyloomClientManager = nullptr,
                                      std::string bundleVersionText = defaultBundleVersion());
    ~AboutAppWindowController() override;

    void configure(std::shared_ptr<ISkyloomClientManager> skyloomClientManager);
    QWidget* getWindow() override;
    void onThirdPartyNoticesPressed();
    // What the agreement links open with.
    void setUIUtility(std::shared_ptr<IUIUtility> uiUtility) { fUiUtility = std::move(uiUtility); }

    const std::optional<std::string>& appVersion() const { return fAppVersion; }
    QTextBrowser* eulaText() const { return fEulaText; }
    QPushButton* btnThirdPartyNotices() const { return fBtnThirdPartyNotices; }
    QLabel* lblCopyright() const { return fLblCopyright; }
    QLabel* lblVersion() const { return fLblVersion; }

    // The licence text with its three links as rich text; a link whose
    // address is not configured stays plain text.
    static QString eulaHtml();

private:
    static std::string defaultBundleVersion();
    void makeWindow();
    void windowDidLoad();
    void setLocalizedTexts();
    void setAccessibilityLabels();
    void setEulaText();
    void openLink(const QUrl& url);

    LoggerPtr logger;
    std::string fBundleVersion;
    std::optional<std::string> fAppVersion;
    std::shared_ptr<ISkyloomClientManager> fSkyloomClientManager;
    std::shared_ptr<IUIUtility> fUiUtility;
    std::unique_ptr<QWidget> fWindow;
    QPointer<QTextBrowser> fEulaText;
    QPointer<QPushButton> fBtnThirdPartyNotices;
    QPointer<QLabel> fImgSkyloom;
    QPointer<QLabel> fLblCopyright;
    QPointer<QLabel> fLblVersion;
};

} // namespace skyloom
