#include "App/PrintJobsQuitQuestion.h"

#include "Localization/TranslationLabels.h"
#include "Localization/TranslationMessages.h"
#include "Logging/LogManager.h"
#include "Notifications/PrintJobsUnderWay.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace skyloom {

namespace {

// As wide as the client's other questions.
constexpr int kTextWidth = 450;

} // namespace

PrintJobsQuitQuestion::PrintJobsQuitQuestion() : fQuestion(kTextWidth) {}

PrintJobsQuitQuestion::~PrintJobsQuitQuestion() {
    close();
}

void PrintJobsQuitQuestion::ask(QWidget* over, std::function<void()> quit) {
    auto& box = fQuestion.box();
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QString::fromStdString(TranslationLabels(TranslationLabels::QuitSkyloom).localized()));
    box.setText(QString::fromStdString(TranslationMessages(TranslationMessages::PrintJobsLostAtQuit).localized()));
    if (!fQuitAnyway) {
        fQuitAnyway =
            box.addButton(QString::fromStdString(TranslationLabels(TranslationLabels::QuitAnyway).localized()),
                          QMessageBox::DestructiveRole);
        auto* cancel = box.addButton(QString::fromStdString(TranslationLabels(TranslationLabels::Cancel).localized()),
                                     QMessageBox::RejectRole);
        // Losing the print is never what Return does.
        box.setDefaultButton(cancel);
        box.setEscapeButton(cancel);
    }
    fQuit = std::move(quit);
    fQuestion.open(over, [this](const WindowModalQuestion::Ending& ending) { onAnswered(ending); });
    // Jobs end on the pool's threads; once the last one has, there is nothing left to lose.
    PrintJobsUnderWay::onceNoneLeft([this] { onJobsEnded(); });
}

void PrintJobsQuitQuestion::close() {
    PrintJobsUnderWay::onceNoneLeft(nullptr);
    fQuestion.withdraw();
    fQuit = nullptr;
}

void PrintJobsQuitQuestion::onAnswered(const WindowModalQuestion::Ending& ending) {
    PrintJobsUnderWay::onceNoneLeft(nullptr);
    auto quit = std::exchange(fQuit, nullptr);
    if (!ending.chosen || ending.chosen != fQuitAnyway) {
        LOG_INFO(LogManager::defaultLogger(), "Quit cancelled: a print job is under way");
        return;
    }
    LOG_WARNING(LogManager::defaultLogger(), "The user quits although a print job is under way");
    quit();
}

void PrintJobsQuitQuestion::onJobsEnded() {
    if (!fQuestion.withdraw()) {
        return;
    }
    LOG_INFO(LogManager::defaultLogger(), "The print jobs ended while the quit waited for the user: the quit goes on");
    std::exchange(fQuit, nullptr)();
}

} // namespace skyloom
