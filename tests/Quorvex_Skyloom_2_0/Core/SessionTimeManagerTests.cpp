/*
 * Checks how the time left in a session leads to a reminder, to an alert that stops streaming, or
 * to nothing. The seconds are put into the user context, configure makes the manager read them,
 * and the manager either makes a one-shot timer or calls the delegate without one. The delegate
 * records its calls as text, which is compared with localized messages. Timers are made through
 * the main thread's queue, so a test drains it before looking at them.
 */
#include "Core/SessionTimeManager.h"
#include "Localization/TranslationLabels.h"
#include "Localization/TranslationMessages.h"
#include "Quorvex_Skyloom_2_0/Core/CoreTestDoubles.h"
#include "TestSupport/CapturedLog.h"

#include <gtest/gtest.h>

#include <thread>

namespace skyloom {
namespace {

// The reminder's title and message in the user's language, as the delegate gets them.
std::string reminderPrefix() {
    // Joined in the same way as showSessionNotification records its calls, up to the last
    // separator, so a test only has to append the expected seconds.
    return TranslationLabels::localize("SessionEndAlertTitle", "SessionEndAlertTitle") + "|" +
           TranslationMessages::localize("SessionAboutToEndAlertMessage", "SessionAboutToEndAlertMessage") + "|";
}

using test::drainMainThread;
using test::ManualTimerFactory;

class RecordingSessionTime : public ISessionTimeDelegate {
public:
    void stopStreamingWithAlert(const std::string& alertMessage, bool shouldNavigateHome) override {
        // The suffix folds the navigation flag into the recorded text, so one string comparison
        // covers both arguments.
        stops.push_back(alertMessage + (shouldNavigateHome ? " (home)" : ""));
    }
    void showSessionNotification(const std::string& title, const std::string& message,
                                 std::int64_t remainingSeconds) override {
        notifications.push_back(title + "|" + message + "|" + std::to_string(remainingSeconds));
    }

    std::vector<std::string> stops;
    std::vector<std::string> notifications;
};

// Passing nullopt gives a session that doesn't report its remaining time.
void setRemainingSeconds(CurrentUserContext& context, std::optional<std::int64_t> seconds) {
    UserSessionModel session;
    session.sessionRemainingTime = seconds;
    context.updateUserSession(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}, std::nullopt,
                              std::nullopt, session, std::nullopt);
}

class SessionTimeManagerTest : public testing::Test {
protected:
    void configure(std::optional<std::int64_t> remainingSeconds) {
        // The context has to be filled before configure, which takes the remaining time from it.
        setRemainingSeconds(*fContext, remainingSeconds);
        fManager->configure(fDelegate);
        drainMainThread();
    }

    test::CapturedLog fLog;
    std::shared_ptr<CurrentUserContext> fContext = std::make_shared<CurrentUserContext>();
    std::shared_ptr<ManualTimerFactory> fTimers = std::make_shared<ManualTimerFactory>();
    std::shared_ptr<RecordingSessionTime> fDelegate = std::make_shared<RecordingSessionTime>();
    std::shared_ptr<SessionTimeManager> fManager = std::make_shared<SessionTimeManager>(fContext, fTimers);
};

std::string tooShort() {
    return TranslationMessages::localize("SessionTooShort", "SessionTooShort");
}

TEST_F(SessionTimeManagerTest, TheReminderFollowsTheRemainingTime) {
    struct Case {
        std::optional<std::int64_t> remaining;
        // Without a value no timer may be made, and the expected calls must already have happened
        // once the queue is drained.
        std::optional<double> timerSecs;
        std::vector<std::string> notifications;
        std::vector<std::string> stops;
    };
    const std::string reminder = reminderPrefix();
    // The reminder is due 300 seconds before the end: 3600 gives a timer of 3600 - 300 = 3300, and
    // exactly 300 gives one of 0. From 299 down to 6 the delegate is called without a timer, with
    // the seconds that are left. At 5 or less the session is too short, so streaming stops and
    // goes home. No value means no call at all.
    const std::vector<Case> cases{
        {3600, 3300.0, {reminder + "300"}, {}},          {300, 0.0, {reminder + "300"}, {}},
        {299, std::nullopt, {reminder + "299"}, {}},     {120, std::nullopt, {reminder + "120"}, {}},
        {6, std::nullopt, {reminder + "6"}, {}},         {5, std::nullopt, {}, {tooShort() + " (home)"}},
        {0, std::nullopt, {}, {tooShort() + " (home)"}}, {std::nullopt, std::nullopt, {}, {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.remaining ? std::to_string(*testCase.remaining) : "none");
        // The factory is replaced before the manager, which is constructed with it. The context is
        // kept, because configure overwrites its session for each row.
        fTimers = std::make_shared<ManualTimerFactory>();
        fDelegate = std::make_shared<RecordingSessionTime>();
        fManager = std::make_shared<SessionTimeManager>(fContext, fTimers);

        configure(testCase.remaining);
        if (testCase.timerSecs) {
            ASSERT_EQ(fTimers->timers.size(), 1u);
            EXPECT_EQ(fTimers->timers[0]->interval, *testCase.timerSecs);
            EXPECT_FALSE(fTimers->timers[0]->repeats);
            // The reminder must wait for the timer, even one with an interval of 0.
            EXPECT_TRUE(fDelegate->notifications.empty());
            fTimers->timers[0]->fire();
            drainMainThread();
            EXPECT_TRUE(fTimers->timers[0]->invalidated);
        } else {
            EXPECT_TRUE(fTimers->timers.empty());
        }
        EXPECT_EQ(fDelegate->notifications, testCase.notifications);
        EXPECT_EQ(fDelegate->stops, testCase.stops);
    }
    // Written by the last row, where the context has no remaining time.
    EXPECT_NE(fLog.text().find("sessionRemainingSeconds not available in the currentUserContext"), std::string::npos);
}

TEST_F(SessionTimeManagerTest, ClosingTheSessionCancelsItsReminder) {
    configure(3600);
    ASSERT_EQ(fTimers->running().size(), 1u);

    fManager->cancelReminder();
    drainMainThread();

    EXPECT_TRUE(fTimers->running().empty());
    // Acts out a tick that still arrives after the cancellation; it must not remind.
    fTimers->timers[0]->fireLate();
    EXPECT_TRUE(fDelegate->notifications.empty());
}

TEST_F(SessionTimeManagerTest, ReconfiguringReplacesThePendingReminder) {
    configure(3600);
    configure(1800);

    ASSERT_EQ(fTimers->timers.size(), 2u);
    EXPECT_TRUE(fTimers->timers[0]->invalidated);
    // 1800 - 300 = 1500, so the new timer follows the second configuration and not the first.
    EXPECT_EQ(fTimers->timers[1]->interval, 1500.0);
    EXPECT_EQ(fTimers->running().size(), 1u);

    // The replaced timer must stay silent even if it ticks, or the user would be reminded twice.
    fTimers->timers[0]->fireLate();
    EXPECT_TRUE(fDelegate->notifications.empty());
    fTimers->timers[1]->fire();
    EXPECT_EQ(fDelegate->notifications.size(), 1u);

    // 120 is below the 300 second lead, so the second reminder comes from configure itself and no
    // timer is left running.
    configure(120);
    EXPECT_EQ(fDelegate->notifications.size(), 2u);
    EXPECT_TRUE(fTimers->running().empty());
}

TEST_F(SessionTimeManagerTest, TheTimerIsMadeOnTheMainThreadWhenConfiguredFromAWorker) {
    setRemainingSeconds(*fContext, 3600);
    std::thread([this] { fManager->configure(fDelegate); }).join();
    // Configuring from the worker only queues the timer's creation, so nothing exists until the
    // main thread's queue is drained.
    EXPECT_TRUE(fTimers->timers.empty());

    drainMainThread();

    ASSERT_EQ(fTimers->timers.size(), 1u);
    EXPECT_TRUE(fTimers->timers[0]->madeOnMainThread);
}

TEST_F(SessionTimeManagerTest, ADirectStartWithLessThanTheLeadTimeRemindsAtOnceWithWhatIsLeft) {
    // The context has no remaining time here, so this call makes no timer and merely hands over
    // the delegate; the timer below comes from the direct start.
    fManager->configure(fDelegate);
    fManager->startSessionRemainingTimer(90);
    drainMainThread();

    ASSERT_EQ(fTimers->timers.size(), 1u);
    // 90 - 300 would be negative, so the interval is held at 0. The reminder then reports the 90
    // seconds really left instead of the usual 300. Unlike configure with a short time, a direct
    // start still goes through a timer.
    EXPECT_EQ(fTimers->timers[0]->interval, 0.0);
    fTimers->timers[0]->fire();
    EXPECT_EQ(fDelegate->notifications, std::vector<std::string>{reminderPrefix() + "90"});
}

} // namespace
} // namespace skyloom
