/*
 * Builds the licence window on first request and fills it with text read through fReader.
 * getWindow creates the window and its text view, then calls windowDidLoad, which needs both to
 * exist. Later calls return the same window with the text from that first read. Asking
 * getAcknowledgementString directly reads the list again and needs no window.
 */
#include "Windows/ThirdPartyNoticesWindowController.h"

#include "Controls/WindowPlacement.h"
#include "Localization/TranslationLabels.h"
#include "Windows/EscapeCloses.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWidget>

namespace skyloom {

namespace {

constexpr const char* kLicenceListName = "allLicenses";
constexpr const char* kEntryGap = " \n \n";
constexpr const char* kNoticeSeparator = "---------------------------------------------- \n \n";
constexpr QSize kNoticesWindowSize{680, 560};

} // namespace

ThirdPartyNoticesWindowController::ThirdPartyNoticesWindowController(AcknowledgementsReader reader)
    : logger(LogManager::defaultLogger()), fReader(std::move(reader)) {}

ThirdPartyNoticesWindowController::~ThirdPartyNoticesWindowController() = default;

QWidget* ThirdPartyNoticesWindowController::getWindow() {
    if (!fWindow) {
        fWindow = std::make_unique<QWidget>(nullptr, Qt::Window);
        fWindow->setWindowTitle(
            QString::fromStdString(TranslationLabels(TranslationLabels::ThirdPartyNotices).localized()));
        fWindow->resize(kNoticesWindowSize);
        EscapeCloses::install(fWindow.get());
        fTxtThirdPartyNotices = new QPlainTextEdit(fWindow.get());
        auto* layout = new QVBoxLayout(fWindow.get());
        layout->setContentsMargins(12, 12, 12, 12);
        layout->addWidget(fTxtThirdPartyNotices);
        windowDidLoad();
    }
    return fWindow.get();
}

// Null until getWindow has built the window, which owns the view as its child.
QPlainTextEdit* ThirdPartyNoticesWindowController::txtThirdPartyNotices() const {
    return fTxtThirdPartyNotices;
}

void ThirdPartyNoticesWindowController::windowDidLoad() {
    centerOnScreen(fWindow.get());
    // Licence texts are laid out for a fixed-width font.
    fTxtThirdPartyNotices->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    fTxtThirdPartyNotices->setReadOnly(true);
    // Must follow setReadOnly, which sets interaction flags of its own and would bring back
    // selection by mouse.
    fTxtThirdPartyNotices->setTextInteractionFlags(Qt::NoTextInteraction);
    fTxtThirdPartyNotices->setPlainText(QString::fromStdString(getAcknowledgementString()));
}

std::string ThirdPartyNoticesWindowController::getAcknowledgementString() const {
    LOG_DEBUG(logger, "Getting all the Acknowledgements for the app.");
    std::string text;
    for (const auto& entry : fReader.read(kLicenceListName)) {
        // The dashes follow the licence text directly: title "A" with licence "B" gives " \n \nA
        // \n \nB----", so a break before them has to come from the licence itself.
        text += kEntryGap + entry.title + kEntryGap + entry.license + kNoticeSeparator;
    }
    return text;
}

} // namespace skyloom
