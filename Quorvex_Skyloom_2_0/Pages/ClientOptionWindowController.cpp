/*
 * Runs the client option window, where the user turns log upload on or off, reads the client ID
 * and edits the start URL. The services are handed over first; the window is then built and filled
 * once, on first use. The log switch writes its setting at once, while the URL is judged when
 * editing ends and stored on the way to closing. Activation events reload the saved URL, and
 * deactivation saves and closes. Closing hides the window without destroying it, so the same
 * controls serve the next showing.
 */
#include "Pages/ClientOptionWindowController.h"

#include "ClientId/ISkyloomClientIdProvider.h"
#include "Controls/WindowPlacement.h"
#include "Localization/LocalizedText.h"
#include "Localization/TranslationLabels.h"
#include "Localization/TranslationMessages.h"
#include "Metrics/MetricNames.h"
#include "Metrics/Metrics.h"
#include "Pages/IClientOptionWindowDelegate.h"
#include "Session/ISkyloomSessionService.h"
#include "Settings/ISkyloomSettingsService.h"
#include "Utilities/StringExtensions.h"
#include "Windows/EscapeCloses.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace skyloom {

namespace {

constexpr int kWindowWidth = 520;
// Colours of the message under the URL field: red for a refused URL, green for an accepted one.
const QString kRed = QStringLiteral("#d70015");
const QString kGreen = QStringLiteral("#1a7f37");

} // namespace

// Routes the window's activation changes to the controller.
class ClientOptionWindowController::EventRouter : public QObject {
public:
    explicit EventRouter(ClientOptionWindowController& controller) : fController(controller) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter is installed on the URL field as well; only the window's own events count
        // here.
        if (watched != fController.fWindow.get()) {
            return false;
        }
        switch (event->type()) {
        case QEvent::WindowActivate:
            fController.windowDidBecomeKey();
            break;
        case QEvent::WindowDeactivate:
            fController.windowDidResignKey();
            break;
        default:
            break;
        }
        // False lets the event go on to the window, which still has to handle its activation
        // itself.
        return false;
    }

private:
    // The controller owns this router, so the reference stays valid for the router's whole life.
    ClientOptionWindowController& fController;
};

ClientOptionWindowController::ClientOptionWindowController() : logger(LogManager::defaultLogger()) {}

// The filter comes off first, so that events sent while the window is torn down cannot call back
// into a controller that is being destroyed.
ClientOptionWindowController::~ClientOptionWindowController() {
    if (fWindow) {
        fWindow->removeEventFilter(fEventRouter.get());
    }
}

// Has to run before the first call of window(): the client ID and the log switch are read from the
// services once, when the window is built, and a later call does not refresh them.
void ClientOptionWindowController::configure(std::shared_ptr<ISkyloomClientIdProvider> clientIdProvider,
                                             std::shared_ptr<ISkyloomSettingsService> settingsService,
                                             std::shared_ptr<ISkyloomSessionService> skyloomSessionService,
                                             std::shared_ptr<IClientOptionWindowDelegate> clientOptionDelegate) {
    fClientIdProvider = std::move(clientIdProvider);
    fSettingsService = std::move(settingsService);
    fSkyloomSessionService = std::move(skyloomSessionService);
    // Kept as a weak reference, so the window does not keep its delegate alive; saveStartUpUrl
    // locks it for each use.
    fClientOptionDelegate = clientOptionDelegate;
}

// Builds the window on the first call and returns the same one afterwards. The result of
// windowDidLoad is not passed on, so a window comes back even when a service is missing;
// showWindow tests for that itself.
QWidget* ClientOptionWindowController::window() {
    if (!fWindow) {
        makeWindow();
        windowDidLoad();
    }
    return fWindow.get();
}

void ClientOptionWindowController::makeWindow() {
    // Without a Qt parent the unique_ptr is the sole owner. The controls are children of the
    // window and are deleted with it.
    fWindow = std::make_unique<QWidget>(nullptr, Qt::Window);
    fWindow->setFixedWidth(kWindowWidth);
    fEventRouter = std::make_unique<EventRouter>(*this);
    // Escape leaves the window as its close button does, keeping the start URL typed so far.
    EscapeCloses::install(fWindow.get(), [this] { closeWindow(); });

    const auto label = [this](bool wrapped = false) {
        auto* made = new QLabel(fWindow.get());
        made->setWordWrap(wrapped);
        return made;
    };
    fLblSettingsTitle = label();
    auto titleFont = fLblSettingsTitle->font();
    titleFont.setPointSize(titleFont.pointSize() + 4);
    titleFont.setBold(true);
    fLblSettingsTitle->setFont(titleFont);
    fBtnCloseButton = new QPushButton(QStringLiteral("\u2715"), fWindow.get());
    fBtnCloseButton->setFlat(true);
    fBtnCloseButton->setFixedSize(28, 28);
    // The window is the context object, so the connection ends when the window is destroyed.
    QObject::connect(fBtnCloseButton, &QPushButton::clicked, fWindow.get(), [this] { onCloseButtonClicked(); });
    fLblAutoUploadLabel = label();
    fLblAutoUploadDescription = label(true);
    fClientLoggingSwitch = new QCheckBox(fWindow.get());
    // The clicked signal comes from the user's action only, not from setChecked, so loading the
    // saved state in windowDidLoad does not write it back or log a change by the user.
    QObject::connect(fClientLoggingSwitch, &QCheckBox::clicked, fWindow.get(),
                     [this] { onClientLoggingSwitchToggled(); });
    fLblClientIdTitle = label();
    fLblClientIdDescription = label(true);
    fLblClientIdTextField = label();
    // Lets the user select the ID with the mouse to copy it, while it stays read-only.
    fLblClientIdTextField->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fLblStartupURL = label();
    fLblStartupURLDescription = label(true);
    fTxtStartupURL = new QLineEdit(fWindow.get());
    // Sent when Return is pressed or the field loses the focus. The handler only shows a verdict;
    // saveStartUpUrl does the storing.
    QObject::connect(fTxtStartupURL, &QLineEdit::editingFinished, fWindow.get(),
                     [this] { controlTextDidEndEditing(); });
    fLblStartupUrlMessage = label(true);

    for (auto* description :
         {fLblAutoUploadDescription.data(), fLblClientIdDescription.data(), fLblStartupURLDescription.data()}) {
        description->setStyleSheet(QStringLiteral("color: #5f6670;"));
    }
    for (auto* heading : {fLblAutoUploadLabel.data(), fLblClientIdTitle.data(), fLblStartupURL.data()}) {
        auto font = heading->font();
        font.setBold(true);
        heading->setFont(font);
    }

    auto* header = new QHBoxLayout;
    // The stretch of 1 gives the title all spare width and pushes the close button to the right
    // edge.
    header->addWidget(fLblSettingsTitle, 1);
    header->addWidget(fBtnCloseButton, 0, Qt::AlignTop);
    auto* upload = new QHBoxLayout;
    upload->addWidget(fLblAutoUploadLabel, 1);
    upload->addWidget(fClientLoggingSwitch);
    auto* layout = new QVBoxLayout(fWindow.get());
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(6);
    layout->addLayout(header);
    layout->addSpacing(8);
    layout->addLayout(upload);
    layout->addWidget(fLblAutoUploadDescription);
    layout->addSpacing(12);
    layout->addWidget(fLblClientIdTitle);
    layout->addWidget(fLblClientIdDescription);
    layout->addWidget(fLblClientIdTextField);
    layout->addSpacing(12);
    layout->addWidget(fLblStartupURL);
    layout->addWidget(fLblStartupURLDescription);
    layout->addWidget(fTxtStartupURL);
    layout->addWidget(fLblStartupUrlMessage);
    // Comes last because it writes to labels that must all exist by now.
    setLocalizedTexts();
}

// The window's texts come from the translation tables, like every other text
// of the client.
void ClientOptionWindowController::setLocalizedTexts() {
    fWindow->setWindowTitle(localized(TranslationLabels::ClientOption));
    fLblSettingsTitle->setText(localized(TranslationLabels::ClientOption));
    fLblAutoUploadLabel->setText(localized(TranslationLabels::ClientOptionAutoUpload));
    fLblAutoUploadDescription->setText(localized(TranslationMessages::ClientOptionAutoUploadDescription));
    fLblClientIdTitle->setText(localized(TranslationLabels::ClientOptionClientId));
    fLblClientIdDescription->setText(localized(TranslationMessages::ClientOptionClientIdDescription));
    fLblStartupURL->setText(localized(TranslationLabels::ClientOptionStartupUrl));
    fLblStartupURLDescription->setText(localized(TranslationMessages::ClientOptionStartupUrlDescription));
}

// The message goes to the log only; the metric is the same for every missing service.
void ClientOptionWindowController::reportMissingDependency(const char* message) {
    LOG_ERROR(logger, "{}", message);
    Metrics::emitError(MetricNames::clientOptionDependencyMissing, {});
}

bool ClientOptionWindowController::windowDidLoad() {
    fTxtStartupURL->installEventFilter(fEventRouter.get());
    fWindow->installEventFilter(fEventRouter.get());
    if (!fClientIdProvider) {
        reportMissingDependency("clientIdProvider is nil for the Client Option Window Controller, client Id won't be "
                                "available, closing the window");
        saveStartUpUrl();
        closeThroughController();
        return false;
    }
    if (!fSettingsService) {
        reportMissingDependency("settingsService is nil for the Client Option Window Controller, "
                                "isLogUploadEnabledKey won't be reachable, closing the window");
        saveStartUpUrl();
        closeThroughController();
        return false;
    }
    new BackgroundDragFilter(fWindow.get());
    fLblClientIdTextField->setText(QString::fromStdString(fClientIdProvider->getClientId()));
    fClientLoggingSwitch->setChecked(fSettingsService->isLogUploadEnabled());
    // Runs after the texts are set, because it copies them.
    setAccessibilityLabels();
    return true;
}

// Gives most labels their own text as accessible name. The ID field takes its heading's text
// instead, so that a screen reader says what the value is. The URL message is still empty here;
// showVerdict and windowDidBecomeKey keep its name in step later.
void ClientOptionWindowController::setAccessibilityLabels() {
    for (auto* label : {fLblSettingsTitle.data(), fLblAutoUploadLabel.data(), fLblAutoUploadDescription.data(),
                        fLblClientIdTitle.data(), fLblClientIdDescription.data(), fLblStartupURL.data(),
                        fLblStartupURLDescription.data(), fLblStartupUrlMessage.data()}) {
        label->setAccessibleName(label->text());
    }
    fLblClientIdTextField->setAccessibleName(fLblClientIdTitle->text());
    fClientLoggingSwitch->setAccessibleName(localized(TranslationLabels::ClientOptionLoggingSwitchDescription));
    fBtnCloseButton->setAccessibleName(localized(TranslationLabels::ClientOptionCloseButtonDescription));
}

void ClientOptionWindowController::showWindow() {
    auto* shown = window();
    // The window exists by now even if a service is missing, but it was told to close while
    // loading and must not be shown.
    if (!fClientIdProvider || !fSettingsService) {
        return;
    }
    // The size has to be settled before centring, or the window would be centred for its old size.
    shown->adjustSize();
    centerOnScreen(shown);
    shown->show();
    shown->raise();
    shown->activateWindow();
    // Offscreen and some window managers report no activation: load the
    // saved URL now as well, so the field never shows a stale text.
    windowDidBecomeKey();
}

void ClientOptionWindowController::closeWindow() {
    saveStartUpUrl();
    closeThroughController();
}

// Closing only hides the window, as it is not set to delete itself. It saves nothing, so callers
// save the URL first.
void ClientOptionWindowController::closeThroughController() {
    if (fWindow) {
        fWindow->close();
    }
}

// Runs on each activation and once more from showWindow; a second run only repeats the same
// loading. Text that saveStartUpUrl refused is replaced by the saved URL here.
void ClientOptionWindowController::windowDidBecomeKey() {
    if (!fSettingsService) {
        reportMissingDependency("settingsService is nil for the Client Option Window Controller in windowDidBecomeKey");
        return;
    }
    // A verdict from the last showing would not belong to the text loaded below.
    fLblStartupUrlMessage->clear();
    fLblStartupUrlMessage->setAccessibleName(QString());
    // With no saved URL the field keeps the text it has.
    if (const auto saved = fSettingsService->savedStartUrl()) {
        fTxtStartupURL->setText(QString::fromStdString(*saved));
    }
}

void ClientOptionWindowController::windowDidResignKey() {
    // Hiding the window also deactivates it. This test stops that late event from saving and
    // closing a second time.
    if (!fWindow || !fWindow->isVisible()) {
        return;
    }
    saveStartUpUrl();
    closeThroughController();
}

void ClientOptionWindowController::onCloseButtonClicked() {
    LOG_INFO(logger, "Client Option close button pressed");
    saveStartUpUrl();
    closeThroughController();
}

void ClientOptionWindowController::onClientLoggingSwitchToggled() {
    if (!fSettingsService) {
        reportMissingDependency("settingsService is nil for the Client Option Window Controller, "
                                "isLogUploadEnabledKey won't be reachable, closing the window");
        saveStartUpUrl();
        closeThroughController();
        return;
    }
    // The box has already changed when clicked arrives, so this is the new state, and it is stored
    // at once.
    switch (fClientLoggingSwitch->checkState()) {
    case Qt::Unchecked:
        LOG_INFO(logger, "LogUpload has been disabled by user in Client options window");
        fSettingsService->setLogUploadEnabled(false);
        return;
    case Qt::Checked:
        LOG_INFO(logger, "LogUpload has been enabled by user in Client options window");
        fSettingsService->setLogUploadEnabled(true);
        return;
    // Reached only for a partly checked box, a state the user cannot choose because the box is not
    // made tristate.
    default:
        LOG_ERROR(logger, "Unknown switch state for client logging options");
    }
}

// The accessible name is renewed with the text, so that a screen reader does not announce an
// earlier verdict.
void ClientOptionWindowController::showVerdict(const std::string& text, bool accepted) {
    fLblStartupUrlMessage->setStyleSheet(QStringLiteral("color: %1;").arg(accepted ? kGreen : kRed));
    fLblStartupUrlMessage->setText(QString::fromStdString(text));
    fLblStartupUrlMessage->setAccessibleName(fLblStartupUrlMessage->text());
}

// Judges the typed text and shows the result without storing it. The tests match those in
// saveStartUpUrl and must change together with them, or the field would report as accepted a URL
// that is then not saved.
void ClientOptionWindowController::controlTextDidEndEditing() {
    if (!fSettingsService) {
        reportMissingDependency("StartupUrl cannot be saved since settingsService is nil");
        return;
    }
    const auto saved = fSettingsService->savedStartUrl().value_or("");
    const auto text = trimmed(fTxtStartupURL->text().toStdString());
    LOG_DEBUG(logger, "StartupUrl has changed to {}", text);
    // Blank text skips the format test, since emptying the field is how the user removes the start
    // URL.
    if (!isBlank(text) && !isValidUrl(text)) {
        LOG_DEBUG(logger, "StartupUrl: {} is not a valid url format", text);
        showVerdict(TranslationMessages(TranslationMessages::ClientOptionStartupUrlInvalid).localized(), false);
        return;
    }
    // Without a session service this test is left out and the URL counts as allowed.
    if (fSkyloomSessionService && fSkyloomSessionService->isValidSkyloomDomain(text)) {
        LOG_WARNING(logger, "Skyloom url cannot be set as StartupUrl");
        showVerdict(TranslationMessages(TranslationMessages::ClientOptionStartupUrlNotAllowed).localized(), false);
        return;
    }
    // Decides only about the log line; the accepted verdict appears for an unchanged URL too.
    if (text != saved) {
        LOG_DEBUG(logger, "StartupUrl: {} set as StartupUrl", text);
    }
    showVerdict(TranslationMessages(TranslationMessages::ClientOptionStartupUrlApplied).localized(), true);
}

// Called on every way out of the window, so it may run when nothing was edited. Refused text is
// dropped without a message, and the stored URL stays as it was.
void ClientOptionWindowController::saveStartUpUrl() {
    if (!fSettingsService) {
        reportMissingDependency("StartupUrl cannot be saved since settingsService is nil");
        return;
    }
    const auto oldUrl = trimmed(fSettingsService->savedStartUrl().value_or(""));
    // Without a field the new URL equals the old one, and the next test ends the call.
    const auto newUrl = fTxtStartupURL ? trimmed(fTxtStartupURL->text().toStdString()) : oldUrl;
    // Both sides are trimmed, so added spaces at the ends are no change. An unchanged URL is
    // neither written nor reported to the delegate.
    if (newUrl == oldUrl) {
        return;
    }
    if (!isBlank(newUrl) && !isValidUrl(newUrl)) {
        return;
    }
    if (fSkyloomSessionService && fSkyloomSessionService->isValidSkyloomDomain(newUrl)) {
        return;
    }
    // Stored before the delegate is told, so a delegate that reads the setting finds the new URL.
    fSettingsService->setSavedStartUrl(newUrl);
    // If the delegate is gone, the URL is still saved and only the notice is left out.
    if (const auto delegate = fClientOptionDelegate.lock()) {
        delegate->onStartUpUrlChanged(oldUrl, newUrl);
    }
    LOG_DEBUG(logger, "StartupUrl: {} saved in UserSettings", newUrl);
}

} // namespace skyloom
