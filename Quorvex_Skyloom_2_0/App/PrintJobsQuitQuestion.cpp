#include "App/PrintJobsQuitQuestion.h"

#include "Localization/TranslationLabels.h"
#include "Localization/TranslationMessages.h"
#include "Logging/LogManager.h"
#include "Notifications/PrintJobsUnderWay.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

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

void PrintJobsQuitQuestion::ask(std::function<QWidget*()> windowInSight, std::function<void()> quit) {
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
    fWindowInSight = std::move(windowInSight);
    fQuestion.open(fWindowInSight(), [this](const WindowModalQuestion::Ending& ending) { onAnswered(ending); });
    QCoreApplication::instance()->installEventFilter(this);
    // Jobs end on the pool's threads; once the last one has, there is nothing left to lose. The news comes on a later
    // turn of the main loop, when the question may be gone with the client.
    PrintJobsUnderWay::onceNoneLeft([question = QPointer<PrintJobsQuitQuestion>(this)] {
        if (question) {
            question->onJobsEnded();
        }
    });
}

void PrintJobsQuitQuestion::bringForward() {
    if (!fQuestion.isOpen()) {
        return;
    }
    fQuestion.attachTo(fWindowInSight());
    fQuestion.box().raise();
    fQuestion.box().activateWindow();
}

void PrintJobsQuitQuestion::close() {
    stopFollowing();
    PrintJobsUnderWay::onceNoneLeft(nullptr);
    fQuestion.withdraw();
    fQuit = nullptr;
}

void PrintJobsQuitQuestion::stopFollowing() {
    if (auto* application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
    fWindowInSight = nullptr;
}

// A window of the client shown, or its state changed (restored from the task bar): once that has settled, on the
// next turn, the question stands over the main window if the user sees it now. The desktop would otherwise keep the
// window that came back, activated, over a question that stands over no window or over that window hidden.
bool PrintJobsQuitQuestion::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if ((type == QEvent::Show || type == QEvent::WindowStateChange) && !fFollowQueued && watched->isWidgetType() &&
        watched != &fQuestion.box() && static_cast<QWidget*>(watched)->isWindow()) {
        fFollowQueued = true;
        QTimer::singleShot(0, this, [this] { followWindowInSight(); });
    }
    return false;
}

void PrintJobsQuitQuestion::followWindowInSight() {
    fFollowQueued = false;
    if (!fQuestion.isOpen() || !fWindowInSight) {
        return;
    }
    auto* over = fWindowInSight();
    if (!over || fQuestion.box().windowHandle()->transientParent() == over->window()->windowHandle()) {
        return;
    }
    LOG_INFO(LogManager::defaultLogger(), "The main window came back: the quit's print question stands over it");
    bringForward();
}

void PrintJobsQuitQuestion::onAnswered(const WindowModalQuestion::Ending& ending) {
    stopFollowing();
    PrintJobsUnderWay::onceNoneLeft(nullptr);
    auto quit = std::exchange(fQuit, nullptr);
    if (!ending.chosen || ending.chosen != fQuitAnyway) {
        LOG_INFO(LogManager::defaultLogger(), "Quit cancelled: a print job is under way");
        return;
    }
    LOG_WARNING(LogManager::defaultLogger(), "The user quits although a print job is under way");
    quit();
}

// An answer the user chose already runs on its own turn: a Cancel stays a Cancel.
void PrintJobsQuitQuestion::onJobsEnded() {
    if (!fQuestion.isOpen()) {
        return;
    }
    stopFollowing();
    fQuestion.withdraw();
    LOG_INFO(LogManager::defaultLogger(), "The print jobs ended while the quit waited for the user: the quit goes on");
    std::exchange(fQuit, nullptr)();
}

} // namespace skyloom
