/*
 * Shows the licence agreement in an application-modal window and carries out the user's decision.
 * The window is built on first use and filled with HTML assembled from a template file and a list
 * of package licences. Accept writes the settings, closes the window and queues the callback given
 * to show(); Quit lets the window close and asks the application to end. Until one of these
 * happens the window refuses to close, through a flag that its close handler checks.
 */
#include "Windows/EndUserAgreementWindowController.h"

#include "Controls/WindowPlacement.h"
#include "Localization/TranslationErrorMessages.h"
#include "Localization/TranslationLabels.h"
#include "Localization/TranslationMessages.h"
#include "Settings/ISkyloomSettingsService.h"
#include "Utilities/ApplicationResources.h"
#include "Utilities/BundleVersion.h"
#include "Utilities/IUIUtility.h"
#include "Utilities/StringExtensions.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace skyloom {

namespace {

constexpr QSize kAgreementWindowSize{720, 600};
// Replaced by "Version " and the bundle version, so that a bundle version of 1.2 reads "Version
// 1.2" in the text.
constexpr const char* kVersionPlaceholder = "{SkyloomClientVersion}";
// Where the sentence that names the window's buttons goes, in the buttons' language.
constexpr const char* kChoicePlaceholder = "{AgreementChoice}";

// The agreement window closes only through its controller: the title bar
// offers no way around the decision. Once the user chose Quit, the quit's
// closing of every window closes it too.
class AgreementWindow : public QWidget {
public:
    // Its close is a decision's end, never a quit of its own.
    AgreementWindow() : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
        // Without this, Accept could end the application when it closes the last open window,
        // before the queued callback has had a chance to open the next one.
        setAttribute(Qt::WA_QuitOnClose, false);
    }

    // close() delivers its event before it returns, so the flag needs to be up only for this one
    // call. Lowering it again keeps the window guarded when it is shown a second time.
    void closeAllowed() {
        fCloseAllowed = true;
        close();
        fCloseAllowed = false;
    }

    // The flag stays up here, because the quit closes the windows later, from the event loop. A
    // refused close at that point could call the quit off.
    void quitChosen() { fCloseAllowed = true; }

protected:
    void closeEvent(QCloseEvent* event) override {
        // A close event arrives already accepted, so only the refusal needs a call.
        if (!fCloseAllowed) {
            event->ignore();
        }
    }

private:
    bool fCloseAllowed = false;
};

// Turns the characters that HTML treats as markup into entities: "a<b" becomes "a&lt;b" and is
// shown as typed.
QString escaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped();
}

// Goes through QString so that letters outside ASCII are lowered too, which a byte-by-byte
// conversion of UTF-8 could not do.
std::string lowered(const std::string& text) {
    return QString::fromStdString(text).toLower().toStdString();
}

} // namespace

EndUserAgreementWindowController::EndUserAgreementWindowController()
    : EndUserAgreementWindowController(Resources{":/", bundleVersion(), {}}) {}

EndUserAgreementWindowController::EndUserAgreementWindowController(Resources resources)
    : logger(LogManager::defaultLogger()), fResources(std::move(resources)),
      fAcknowledgementsReader(fResources.folder) {
    // An empty function would throw when Quit calls it, so the default is filled in here once and
    // onQuitPressed needs no check.
    if (!fResources.terminate) {
        fResources.terminate = terminateApplication;
    }
}

// The quit every other Quit asks for, on the next turn of the loop, outside the button's event: the application
// decides and begins its quit, from which on later starts are refused and take this client's place at once. Ending
// the event loop here instead would leave them unanswered until the process is gone.
void EndUserAgreementWindowController::terminateApplication() {
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

EndUserAgreementWindowController::~EndUserAgreementWindowController() = default;

void EndUserAgreementWindowController::configure(std::shared_ptr<ISkyloomClientManager> skyloomClientManager,
                                                 std::shared_ptr<IUIUtility> uiUtility,
                                                 std::shared_ptr<ISkyloomSettingsService> settingsService) {
    fSkyloomClientManager = std::move(skyloomClientManager);
    fUiUtility = std::move(uiUtility);
    fSettingsService = std::move(settingsService);
}

QWidget* EndUserAgreementWindowController::window() {
    // Text and labels are produced only on this first call; later calls return the same window
    // with the check box as the user left it.
    if (!fWindow) {
        makeWindow();
        windowDidLoad();
    }
    return fWindow.get();
}

void EndUserAgreementWindowController::makeWindow() {
    ApplicationResources::initialize();
    fWindow = std::make_unique<AgreementWindow>();
    fWindow->setWindowTitle(
        QString::fromStdString(TranslationLabels(TranslationLabels::TermsAndConditions).localized()));
    fWindow->setFixedSize(kAgreementWindowSize);

    fEulaWebView = new QTextBrowser(fWindow.get());
    // The view would otherwise load a clicked link in place of the agreement. With this off it
    // only reports the click, and linkActivated decides.
    fEulaWebView->setOpenLinks(false);
    // The window serves as context object for the connections, so they end together with it and
    // the captured controller pointer is not used after that.
    QObject::connect(fEulaWebView, &QTextBrowser::anchorClicked, fWindow.get(),
                     [this](const QUrl& url) { linkActivated(url); });
    fCheckboxClientLogging = new QCheckBox(fWindow.get());
    QObject::connect(fCheckboxClientLogging, &QCheckBox::clicked, fWindow.get(), [this] { onClientLoggingChecked(); });
    fLblClientLoggingDescription = new QLabel(fWindow.get());
    fLblClientLoggingDescription->setWordWrap(true);
    fAcceptButton = new QPushButton(fWindow.get());
    fAcceptButton->setDefault(true);
    QObject::connect(fAcceptButton, &QPushButton::clicked, fWindow.get(), [this] { onAcceptPressed(); });
    fQuitButton = new QPushButton(fWindow.get());
    QObject::connect(fQuitButton, &QPushButton::clicked, fWindow.get(), [this] { onQuitPressed(); });
    // A plain window has no default button of its own: Return presses the
    // focused button, else Accept, as in a dialog.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        QObject::connect(new QShortcut(QKeySequence(key), fWindow.get()), &QShortcut::activated, fWindow.get(), [this] {
            // With Quit focused, Return presses Quit. With the check box or the text focused the
            // cast yields null, and Accept is pressed instead.
            auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
            (focused && focused->window() == fWindow.get() ? focused : fAcceptButton.data())->click();
        });
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(fQuitButton);
    buttons->addWidget(fAcceptButton);
    auto* layout = new QVBoxLayout(fWindow.get());
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(fEulaWebView, 1);
    layout->addWidget(fCheckboxClientLogging);
    layout->addWidget(fLblClientLoggingDescription);
    layout->addLayout(buttons);
}

void EndUserAgreementWindowController::windowDidLoad() {
    fEulaWebView->setHtml(QString::fromStdString(assembleEulaFile()));
    // Has to come before the accessibility labels, which are copied from the texts set here.
    setLocalizedTexts();
    setAccessibilityLabels();
    // setChecked does not emit clicked, so onClientLoggingChecked does not run and no setting is
    // written yet. The preset choice is stored only if the user accepts.
    fCheckboxClientLogging->setChecked(true);
}

void EndUserAgreementWindowController::setLocalizedTexts() {
    fLblClientLoggingDescription->setText(
        QString::fromStdString(TranslationMessages(TranslationMessages::ClientLoggingDescription).localized()));
    fCheckboxClientLogging->setText(
        QString::fromStdString(TranslationLabels(TranslationLabels::ClientLoggingTitle).localized()));
    fAcceptButton->setText(QString::fromStdString(TranslationLabels(TranslationLabels::Accept).localized()));
    fQuitButton->setText(QString::fromStdString(TranslationLabels(TranslationLabels::Quit).localized()));
}

void EndUserAgreementWindowController::setAccessibilityLabels() {
    fLblClientLoggingDescription->setAccessibleName(fLblClientLoggingDescription->text());
    fCheckboxClientLogging->setAccessibleName(fCheckboxClientLogging->text());
    fAcceptButton->setAccessibleName(fAcceptButton->text());
    fQuitButton->setAccessibleName(fQuitButton->text());
}

void EndUserAgreementWindowController::show(std::function<void()> accepted) {
    // Replaces a callback still waiting from an earlier call; it runs only after Accept.
    fAccepted = std::move(accepted);
    auto* shown = window();
    centerOnScreen(shown);
    // A change of modality takes effect only when a window is next shown, so it is set before
    // show().
    shown->setWindowModality(Qt::ApplicationModal);
    shown->show();
    shown->raise();
    shown->activateWindow();
}

void EndUserAgreementWindowController::closeWindow() {
    if (!fWindow) {
        return;
    }
    LOG_TRACE(logger, "checkbox state is: {}", fCheckboxClientLogging->isChecked() ? 1 : 0);
    // The cast holds because makeWindow creates nothing but an AgreementWindow. The window is
    // hidden, not destroyed, and the callback is left untouched for onAcceptPressed to take.
    static_cast<AgreementWindow*>(fWindow.get())->closeAllowed();
}

// What the acceptance lets go on runs on the next turn of the loop, outside the button's event.
void EndUserAgreementWindowController::onAcceptPressed() {
    // The settings are written before the callback is queued, so whatever it starts already finds
    // the acceptance. The check box state is stored here even if the user never clicked the box.
    if (fSettingsService) {
        fSettingsService->setEulaAccepted(true);
        fSettingsService->setLogUploadEnabled(fCheckboxClientLogging->checkState() == Qt::Checked);
    }
    closeWindow();
    // Taking the callback out leaves the member empty, so a second press cannot run it again. The
    // queued call is bound to the window and is dropped if the window is destroyed first.
    if (auto accepted = std::exchange(fAccepted, nullptr)) {
        QMetaObject::invokeMethod(fWindow.get(), std::move(accepted), Qt::QueuedConnection);
    }
}

void EndUserAgreementWindowController::onQuitPressed() {
    LOG_INFO(logger, "Application Quit requested by user in the EULA window");
    // The window must be allowed to close before the quit is asked for, or it would refuse the
    // close that the quit brings.
    if (fWindow) {
        static_cast<AgreementWindow*>(fWindow.get())->quitChosen();
    }
    fResources.terminate();
}

void EndUserAgreementWindowController::onClientLoggingChecked() {
    if (!fSettingsService) {
        LOG_ERROR(logger, "settingsService is nil for the First Run Window");
        return;
    }
    // Stores the choice at each click, without waiting for Accept.
    switch (fCheckboxClientLogging->checkState()) {
    case Qt::Checked:
        LOG_INFO(logger, "LogUpload has been enabled by user in EULA window");
        fSettingsService->setLogUploadEnabled(true);
        return;
    case Qt::Unchecked:
        LOG_INFO(logger, "LogUpload has been disabled by user in EULA window");
        fSettingsService->setLogUploadEnabled(false);
        return;
    // Qt's third state, partially checked, would end up here; the box is not made tristate, so a
    // click gives one of the two states above.
    default:
        LOG_ERROR(logger, "Unknown switch state for client logging options");
    }
}

// The template ends inside an open element of its body; each licence follows
// as a title and a text block, escaped, so that a licence text can never add
// markup (or a link) of its own.
std::string EndUserAgreementWindowController::assembleEulaFile() const {
    QFile file(QString::fromStdString(fResources.folder + "EULA.html"));
    // Without the template a short localized message takes the place of the whole page, licences
    // included.
    if (!file.open(QIODevice::ReadOnly)) {
        LOG_ERROR(logger, "EULA header does not exist");
        const auto message = TranslationErrorMessages(TranslationErrorMessages::EndUserAgreementUnavailable);
        return "<html><body><p>" + escaped(message.localized()).toStdString() + "</p></body></html>\n";
    }
    auto text = QString::fromUtf8(file.readAll()).toStdString();
    // Both placeholders are filled in before the licences are appended, so a licence that happens
    // to contain the same characters is left as it is.
    text = replacingOccurrences(std::move(text), kVersionPlaceholder, "Version " + fResources.bundleVersion);
    text = replacingOccurrences(
        std::move(text), kChoicePlaceholder,
        escaped(TranslationMessages(TranslationMessages::EndUserAgreementChoice).localized()).toStdString());

    auto entries = fAcknowledgementsReader.read("allLicenses");
    // Sorts by title regardless of case: "apple", "Banana", "cherry". Titles that differ only in
    // case keep the order in which they were read.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& left, const auto& right) { return lowered(left.title) < lowered(right.title); });
    const std::string emptyClass = "class=\"\"";
    for (const auto& entry : entries) {
        // Each entry first closes the div left open by the template or the entry before it, and
        // ends with a new open div that holds the dashed line. The pieces therefore fit only in
        // this order.
        text += "    </div><div " + emptyClass + "><strong>" + escaped(entry.title).toStdString() +
                "</strong></div><div " + emptyClass + ">\n    </div><div " + emptyClass + ">" +
                escaped(entry.license).toStdString() + "</div><div " + emptyClass + ">\n    " + std::string(46, '-') +
                " \n \n";
    }
    return text + "</body>\n</html>\n";
}

void EndUserAgreementWindowController::linkActivated(const QUrl& url) {
    LOG_DEBUG(logger, "Webview activated link with an href attribute.");
    if (url.isEmpty()) {
        LOG_DEBUG(logger, "Webview url is nil.");
        return;
    }
    if (fUiUtility) {
        fUiUtility->openHttpsUrl(url);
    }
}

} // namespace skyloom
