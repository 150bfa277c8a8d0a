/*
 * Measures what a thousand file jobs cost the main thread when added through the notification
 * manager, against building the same number of card views alone. In the project run the manager is
 * given a popup that passes card calls straight on to a real notification box, with no window
 * around it. The floor run uses neither manager nor box and configures card views under a plain
 * parent widget. Both report jobs as items, so their rates can be compared.
 */
#include "Interfaces/IPopupWindowController.h"
#include "Notifications/CountdownTimerFactory.h"
#include "Notifications/NotificationBoxViewController.h"
#include "Notifications/NotificationCardView.h"
#include "Notifications/NotificationManager.h"
#include "Notifications/ViewerUtility.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace skyloom::bench {
namespace {

constexpr int kJobs = 1000;

// The popup as the notification manager drives it, around a real notification box that is shown.
class BoxPopup : public IPopupWindowController {
public:
    // Held by value, so the box lives exactly as long as the popup.
    NotificationBoxViewController box{std::make_shared<CountdownTimerFactory>(), std::make_shared<ViewerUtility>()};

    void configure(std::weak_ptr<IViewerManager>, std::weak_ptr<INotificationManager>,
                   std::shared_ptr<INotificationBoxViewControllerFactory>) override {}
    QWidget* getWindow() const override { return nullptr; }
    void show() override {}
    void close() override {}
    // The callback is dropped uncalled, so whoever asks here gets no answer.
    void showConfirmAlert(const std::string&, const std::string&, std::function<void(bool)>) override {}
    void askLeaveSession(const ViewerLeaveSessionQuestion&, const std::string&,
                         std::function<void(ViewerLeaveSessionChoice)>) override {}
    void closeQuestion() override {}
    void reloadNotifications() override { box.reloadNotificationCards(); }
    void removeNotification(const std::string& id) override { box.removeNotificationCard(id); }
    void removeAllNotifications() override { box.removeAllNotificationCards(); }
    void updateNotification(const std::string& id, const NotificationCard& card) override {
        box.updateNotificationCard(id, card);
    }
    void updateNotificationProgress(const std::string& id, double progress) override {
        box.updateNotificationProgress(id, progress);
    }
    // The key is ignored and the default text comes back, so cards need no translations loaded.
    std::string translate(const std::string&, const std::string& defaultText) const override { return defaultText; }
};

// The index keeps ids distinct: 7 gives "job-7" and "file 7.txt".
std::shared_ptr<FileJobItem> fileJob(int index) {
    return std::make_shared<FileJobItem>("job-" + std::to_string(index), "file " + std::to_string(index) + ".txt",
                                         ProtocolFileType::download, ProtocolFileState::started,
                                         std::chrono::system_clock::now(), 0.0f);
}

// A thousand file jobs added one by one through the manager while its box is shown, as a download of a selection
// adds them: the main thread's time per job added.
void addJobsProject(benchmark::State& state) {
    for (auto _ : state) {
        // Setup stays outside the measured time, and a new manager and box each round keep earlier
        // jobs from adding to the cost.
        state.PauseTiming();
        auto manager = std::make_shared<NotificationManager>();
        auto popup = std::make_shared<BoxPopup>();
        manager->configure({}, popup);
        popup->box.configure(popup, manager);
        popup->box.show();
        state.ResumeTiming();
        for (int index = 0; index < kJobs; ++index) {
            manager->addFileJob(fileJob(index));
        }
        state.PauseTiming();
        popup->box.close();
        popup.reset();
        // No event loop runs between rounds, so objects released with deleteLater would pile up;
        // this delivers their pending deletions for all receivers.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    // Each round counts as 1000 items, so 3 rounds report 3000 jobs.
    state.SetItemsProcessed(state.iterations() * kJobs);
}

// The floor: the same thousand cards, each made into a card view once, as any box must at least do.
void addJobsFloor(benchmark::State& state) {
    const auto timers = std::make_shared<CountdownTimerFactory>();
    for (auto _ : state) {
        QWidget stack;
        for (int index = 0; index < kJobs; ++index) {
            NotificationCard card;
            card.id = "job-" + std::to_string(index);
            card.title = "File download";
            card.message = "File download started for file " + std::to_string(index) + ".txt";
            card.category = NotificationCategory::progress;
            card.timestamp = std::chrono::system_clock::now();
            // The stack owns the view and deletes it when the round ends, inside the measured
            // time.
            auto* view = new NotificationCardView(timers, {}, &stack);
            view->configure(card);
        }
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}

// Without UseRealTime the item rate rests on CPU time, not on wall time.
BENCHMARK(addJobsProject)->Name("1,000 file jobs added, main thread/project")->Unit(benchmark::kMillisecond);
BENCHMARK(addJobsFloor)->Name("1,000 file jobs added, main thread/floor")->Unit(benchmark::kMillisecond);

} // namespace
} // namespace skyloom::bench
