#include "Windows/AboutAppWindowController.h"

#include "Constants/K.h"
#include "Controls/WindowPlacement.h"
#include "Core/ISkyloomClientManager.h"
#include "Localization/TranslationLabels.h"
#include "Localization/TranslationMessages.h"
#include "Utilities/ApplicationResources.h"
#include "Utilities/BundleVersion.h"
#include "Utilities/IUIUtility.h"
#include "Windows/ISkyloomClientWindowManager.h"
#include "Windows/DevicePixmap.h"
#include "Windows/EscapeCloses.h"

#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

namespace skyloom {

namespace {

constexpr QSize kAboutWindowSize{460, 340};
// The licence text is set at 13 logical pixels, the size of the other small print.
constexpr int kEulaFontPixelSize = 13;

// The phrase is inserted as it is, so the caller must have HTML-escaped it. Without a URL the
// phrase stays plain text and the sentence still reads whole.
QString linked(const std::optional<QUrl>& url, const QString& phrase) {
    if (!url) {
        return phrase;
    }
    // Both values go into one arg call, which fills the places in a single pass. Chained calls
    // could take a "%2" inside an encoded URL, as in "%2F", for the second place. Escaping turns
    // an "&" in the query into "&amp;", as an attribute value needs.
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(url->toString(QUrl::FullyEncoded).toHtmlEscaped(), phrase);
}

} // namespace

AboutAppWindowController::AboutAppWindowController(std::shared_ptr<ISkyloomClientManager> skyloomClientManager,
                                                   std::string bundleVersionText)
    : logger(LogManager::defaultLogger()), fBundleVersion(std::move(bundleVersionText)),
      fSkyloomClientManager(std::move(skyloomClientManager)) {}

AboutAppWindowController::~AboutAppWindowController() = default;

std::string AboutAppWindowController::defaultBundleVersion() {
    return bundleVersion();
}

// Replaces the manager without touching the window. It takes effect even when the window is
// already open, because the button handler reads the member at each press.
void AboutAppWindowController::configure(std::shared_ptr<ISkyloomClientManager> skyloomClientManager) {
    fSkyloomClientManager = std::move(skyloomClientManager);
}

// Builds the window on the first call and returns the same one afterwards. The controller keeps
// ownership, so the caller must not delete it. Loading comes second because it fills widgets that
// makeWindow creates.
QWidget* AboutAppWindowController::getWindow() {
    if (!fWindow) {
        makeWindow();
        windowDidLoad();
    }
    return fWindow.get();
}

void AboutAppWindowController::makeWindow() {
    // The logo is read from ":/", so the resources have to be registered before showFile runs.
    ApplicationResources::initialize();
    fWindow = std::make_unique<QWidget>(nullptr, Qt::Window);
    fWindow->setWindowTitle(QString::fromStdString(TranslationLabels(TranslationLabels::AboutSkyloom).localized()));
    fWindow->setFixedSize(kAboutWindowSize);
    EscapeCloses::install(fWindow.get());

    // This and the other child widgets have the window as parent and are deleted with it; the
    // members only point to them.
    fImgSkyloom = new QLabel(fWindow.get());
    DevicePixmap::showFile(*fImgSkyloom, QStringLiteral(":/icons/skyloom-logo.svg"), QSize(96, 96));
    fImgSkyloom->setAlignment(Qt::AlignCenter);
    fLblVersion = new QLabel(fWindow.get());
    fLblVersion->setAlignment(Qt::AlignCenter);
    fLblVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fLblCopyright = new QLabel(fWindow.get());
    fLblCopyright->setAlignment(Qt::AlignCenter);
    fLblCopyright->setWordWrap(true);
    fEulaText = new QTextBrowser(fWindow.get());
    fEulaText->setFrameShape(QFrame::NoFrame);
    // Lets the window's background show through, so the sentence looks like part of the window and
    // not like a text box.
    fEulaText->viewport()->setAutoFillBackground(false);
    fEulaText->setFixedHeight(70);
    // With no scroll bar, the sentence has to fit into the 70 pixels set above; check this when
    // its text or font size changes.
    fEulaText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fBtnThirdPartyNotices = new QPushButton(fWindow.get());
    QObject::connect(fBtnThirdPartyNotices, &QPushButton::clicked, fWindow.get(),
                     [this] { onThirdPartyNoticesPressed(); });

    auto* layout = new QVBoxLayout(fWindow.get());
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    layout->addWidget(fImgSkyloom);
    layout->addWidget(fLblVersion);
    layout->addWidget(fLblCopyright);
    layout->addWidget(fEulaText, 1);
    layout->addWidget(fBtnThirdPartyNotices, 0, Qt::AlignHCenter);
}

// The sentence and the agreements' names come from the tables; each name is
// the anchor of its link.
QString AboutAppWindowController::eulaHtml() {
    const auto name = [](TranslationLabels key) {
        return QString::fromStdString(key.localized()).toHtmlEscaped();
    };
    // The sentence is escaped before the links go in; the other way round, the anchors would show
    // as literal tags. Escaping leaves braces alone, so "{0}" to "{2}" are still found, and a
    // translation may put them in whatever order its grammar needs.
    return QString::fromStdString(TranslationMessages(TranslationMessages::AboutAgreementsSentence).localized())
        .toHtmlEscaped()
        .replace(QStringLiteral("{0}"),
                 linked(K::customerAgreementUrl(), name(TranslationLabels::AboutCustomerAgreement)))
        .replace(QStringLiteral("{1}"), linked(K::serviceTermsUrl(), name(TranslationLabels::AboutServiceTerms)))
        .replace(QStringLiteral("{2}"), linked(K::privacyUrl(), name(TranslationLabels::AboutPrivacyNotice)));
}

void AboutAppWindowController::windowDidLoad() {
    centerOnScreen(fWindow.get());
    // Has to precede setLocalizedTexts, which shows this value: "2.0" becomes "Version 2.0". The
    // accessible names are in turn copied from the label texts, so they come after those.
    fAppVersion = "Version " + fBundleVersion;
    setLocalizedTexts();
    setAccessibilityLabels();
    setEulaText();
}

void AboutAppWindowController::setLocalizedTexts() {
    fLblCopyright->setText(
        QString::fromStdString(TranslationMessages(TranslationMessages::ApplicationCopyright).localized()));
    fLblVersion->setText(QString::fromStdString(fAppVersion.value_or("")));
    fBtnThirdPartyNotices->setText(
        QString::fromStdString(TranslationLabels(TranslationLabels::ThirdPartyNotices).localized()));
}

// Copies what the widgets show at this moment; call it again after a text changes, or screen
// readers keep the old wording.
void AboutAppWindowController::setAccessibilityLabels() {
    fLblCopyright->setAccessibleName(fLblCopyright->text());
    fLblVersion->setAccessibleName(fLblVersion->text());
    fBtnThirdPartyNotices->setAccessibleName(fBtnThirdPartyNotices->text());
}

// The links are anchors of the text itself, so they always cover their
// phrases, whatever the length of the text.
void AboutAppWindowController::setEulaText() {
    LOG_DEBUG(logger, "AboutApp::Setting EULA text");
    QFont font = fEulaText->font();
    font.setPixelSize(kEulaFontPixelSize);
    fEulaText->setFont(font);
    const auto textColour = fLblCopyright->palette().color(QPalette::WindowText).name();
    const auto linkColour = fEulaText->palette().color(QPalette::Link).name();
    // A default style sheet applies only to HTML set after it, so it has to come before setHtml.
    fEulaText->document()->setDefaultStyleSheet(
        QStringLiteral("body { color: %1; } a { color: %2; text-decoration: underline; }").arg(textColour, linkColour));
    fEulaText->setReadOnly(true);
    fEulaText->setHtml(QStringLiteral("<div align=\"center\">") + eulaHtml() + QStringLiteral("</div>"));
    // The links go through the client's opener, which gives the address to copy when no browser takes it.
    fEulaText->setOpenExternalLinks(false);
    // Otherwise the text browser would try to load the clicked address as its own document and
    // replace the sentence. anchorClicked is still emitted.
    fEulaText->setOpenLinks(false);
    // Runs once per window, as part of loading it; a second call would add a second connection and
    // open each link twice.
    QObject::connect(fEulaText, &QTextBrowser::anchorClicked, fEulaText, [this](const QUrl& url) { openLink(url); });
}

void AboutAppWindowController::openLink(const QUrl& url) {
    if (!fUiUtility) {
        LOG_ERROR(logger, "AboutApp::No UI utility to open the link with.");
        return;
    }
    // Only https is accepted here, so an agreement address with another scheme would not open.
    fUiUtility->openHttpsUrl(url);
}

void AboutAppWindowController::onThirdPartyNoticesPressed() {
    LOG_DEBUG(logger, "Third party notices button pressed from about app.");
    if (!fSkyloomClientManager) {
        LOG_ERROR(logger, "Skyloom Client Manager is nil.");
        return;
    }
    // A manager without a window manager makes the press do nothing; only a missing manager is
    // logged as an error.
    if (const auto windowManager = fSkyloomClientManager->skyloomClientWindowManager()) {
        windowManager->showThirdPartyNoticesWindow();
    }
}

} // namespace skyloom
