/*
 * Checks a single notification card: which parts each category shows, how texts and icons are
 * drawn, and what the card reports to its delegate. The fixture connects a view to a recording
 * delegate and to timers ticked by hand, so countdowns run without waiting. Each test fills a
 * card, hands it to configure() and then reads the labels, the drop-down or the recorded actions.
 * The icon test differs in needing real windows on scaled screens, and it covers the session alert
 * as well.
 */
#include "Notifications/NotificationCardView.h"
#include "Notifications/SessionAlertBoxViewController.h"

#include "MirelClientViewerLib/Support/ManualCountdownTimerFactory.h"
#include "TestSupport/ScaledScreens.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace skyloom {
namespace {

using Action = NotificationActionType;

// Keeps each reported action with its card id in order, so tests can check what was reported and
// also how often.
struct Reports : NotificationCardViewDelegate {
    std::vector<std::pair<std::string, Action>> actions;
    void onNotificationAction(NotificationCardView*, const std::string& id, Action action) override {
        actions.emplace_back(id, action);
    }
};

NotificationCard card(NotificationCategory category, NotificationType type = NotificationType::info) {
    NotificationCard c;
    c.id = "job-7";
    c.title = "File download";
    c.message = "Save your work";
    c.type = type;
    c.category = category;
    // Five minutes back from now, which the time label has to show as "5 minutes ago".
    c.timestamp = std::chrono::system_clock::now() - std::chrono::minutes(5);
    return c;
}

struct NotificationCardFixture {
    std::shared_ptr<ManualCountdownTimerFactory> timers = std::make_shared<ManualCountdownTimerFactory>();
    NotificationCardView view{timers};
    Reports reports;
    NotificationCardFixture() { view.setDelegate(&reports); }
};

QStringList items(QComboBox* box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) {
        texts << box->itemText(i);
    }
    return texts;
}

// How many pixels of the label's picture differ in ink between the two texts.
int inkDifference(QLabel* label, const QString& first, const QString& second) {
    const auto picture = [label](const QString& text) {
        label->setText(text);
        // The label gets exactly the size it asks for, so a size hint that is too small cuts the
        // ink in the picture too.
        label->resize(label->sizeHint());
        return label->grab().toImage();
    };
    const QImage a = picture(first);
    const QImage b = picture(second);
    int differing = 0;
    // The two texts may differ in size, so only the area common to both pictures is compared.
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            // A grey difference of up to 16 out of 255 is ignored, so that faint changes in
            // smoothing do not count as ink.
            differing += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 16 ? 1 : 0;
        }
    }
    return differing;
}

// The accent of a capital rises above the small font's ascent; the time and the title still show it: "À l'instant"
// must not read "A l'instant".
TEST(NotificationCardViewTests, AccentsOnCapitalsAreShownWhole) {
    NotificationCardFixture f;
    f.view.resize(600, 120);
    f.view.show();
    for (auto* label : {f.view.timestampLabel(), f.view.titleLabel()}) {
        // With the accent cut off, both pictures would be the same and the count 0. Three pixels
        // are enough to show that it is there.
        EXPECT_GE(inkDifference(label, QStringLiteral("À l'instant"), QStringLiteral("A l'instant")), 3)
            << label->font().pointSizeF();
    }
}

TEST(NotificationCardViewTests, EachCategoryShowsItsParts) {
    NotificationCardFixture progress;
    auto c = card(NotificationCategory::progress);
    c.progressValue = 42.6;
    progress.view.configure(c);
    EXPECT_EQ(progress.view.titleLabel()->text(), "File download");
    EXPECT_EQ(progress.view.timestampLabel()->text(), "5 minutes ago");
    // The view is never shown in this test, so isVisible() would be false for every part.
    // isHidden() tells whether the card itself hid the part.
    EXPECT_FALSE(progress.view.progressBar()->isHidden());
    EXPECT_TRUE(progress.view.actionDropdown()->isHidden());
    EXPECT_EQ(progress.view.progressValue(), 42.6);
    // The bar counts in tenths of a percent, so 42.6 becomes 426, while the label rounds to the
    // whole 43%.
    EXPECT_EQ(progress.view.progressBar()->value(), 426);
    EXPECT_EQ(progress.view.progressLabel()->text(), "43%");
    progress.view.updateProgress(100);
    EXPECT_EQ(progress.view.progressLabel()->text(), "100%");
    EXPECT_FALSE(progress.view.cardBox()->styleSheet().contains("#e8f2fc"));

    NotificationCardFixture flashbar;
    c = card(NotificationCategory::flashbar);
    c.actions = {Action::openFile, Action::openInFolder, Action::dismiss};
    flashbar.view.configure(c);
    EXPECT_FALSE(flashbar.view.actionDropdown()->isHidden());
    EXPECT_TRUE(flashbar.view.progressBar()->isHidden());
    // The first entry is a prompt, so the card's actions start at index 1.
    EXPECT_EQ(items(flashbar.view.actionDropdown()),
              (QStringList{"Choose an action", "Open File", "Open In Folder", "Dismiss"}));

    NotificationCardFixture alert;
    alert.view.configure(card(NotificationCategory::alert, NotificationType::error));
    EXPECT_TRUE(alert.view.cardBox()->styleSheet().contains("#fdecea"));
    EXPECT_TRUE(alert.view.cardBox()->styleSheet().contains("#d13212"));
    EXPECT_FALSE(alert.view.imageLabel()->pixmap().isNull());
}

// The icons of a card and of the session alert are drawn for the ratio of the screen they are on, also after the
// window moved to a screen of another ratio and after the card was given another kind of notification there.
TEST(NotificationPicturesOnScaledScreens, IconsAreDrawnForTheRatioOfTheirScreen) {
    // Without screens of different ratios there is nothing to compare, so the test is skipped.
    SKYLOOM_SKIP_WITHOUT_SCALED_SCREENS();
    const auto screens = test::scaledScreens();
    NotificationCardFixture notification;
    notification.view.configure(card(NotificationCategory::alert, NotificationType::error));
    SessionAlertBoxViewController alert(notification.timers);
    const std::pair<QWidget*, const QLabel*> cases[] = {{&notification.view, notification.view.imageLabel()},
                                                        {&alert, alert.messageImage()}};
    for (const auto& [window, icon] : cases) {
        // The same window goes from screen to screen without being configured again, so the icon
        // has to be redrawn by the move itself.
        for (QScreen* screen : screens) {
            // Stops the test if the window could not be shown there, since the ratio check would
            // then look at the wrong screen.
            ASSERT_NO_FATAL_FAILURE(test::showOn(*window, *screen));
            EXPECT_TRUE(test::drawnFor(*icon, icon->size(), screen->devicePixelRatio()))
                << screen->name().toStdString();
        }
    }
    const auto error = notification.view.imageLabel()->pixmap().toImage();
    // The card still stands on the last screen of the loop, where a ratio of 2.0 is expected, so
    // the new icon must be drawn for it straight away.
    notification.view.configure(card(NotificationCategory::alert, NotificationType::success));
    EXPECT_TRUE(test::drawnFor(*notification.view.imageLabel(), QSize(28, 28), 2.0));
    EXPECT_NE(notification.view.imageLabel()->pixmap().toImage(), error) << "the success icon replaces the error's";
}

TEST(NotificationCardViewTests, TheFileNameIsTheLastPartAndTheLocalPathIsKept) {
    struct Case {
        std::string fileName;
        std::string shown;
    };
    // Only the part after the last slash is shown, and a name made of blanks counts as empty.
    for (const auto& [fileName, shown] :
         {Case{"reports/2024/summary.pdf", "summary.pdf"}, Case{"summary.pdf", "summary.pdf"}, Case{"   ", ""}}) {
        NotificationCardFixture f;
        auto c = card(NotificationCategory::flashbar);
        c.fileName = fileName;
        c.localFilePath = "/home/user/Downloads/summary.pdf";
        f.view.configure(c);
        EXPECT_EQ(f.view.fileName(), shown);
        EXPECT_EQ(f.view.localFilePath(), "/home/user/Downloads/summary.pdf");
    }
}

// Titles and messages carry remote file and folder names, which may look like markup.
TEST(NotificationCardViewTests, RemoteNamesInTitleAndMessageAreShownAsTheyAre) {
    const std::string names[] = {R"(<img src="https://tracker.example/pixel.png">)", "<b>Q3</b> & co.pdf"};
    for (const auto& name : names) {
        // A running countdown writes the message again on each tick, so the label is checked after
        // such a rewrite as well as after configure().
        for (const bool countdown : {false, true}) {
            NotificationCardFixture f;
            auto c = card(NotificationCategory::alert, NotificationType::error);
            c.title = name;
            c.message = "Could not download " + name;
            // With 2 seconds, a single tick leaves the countdown running, so the message still
            // holds the name.
            c.timerSeconds = countdown ? 2 : 0;
            f.view.configure(c);
            if (countdown) {
                f.timers->tick();
            }
            for (const QLabel* label : {f.view.titleLabel(), f.view.messageLabel()}) {
                // A QLabel left to detect the format could take such a name for rich text and lose
                // the tags from view. Plain text shows every character.
                EXPECT_EQ(label->textFormat(), Qt::PlainText) << name;
                EXPECT_TRUE(label->text().contains(QString::fromStdString(name))) << label->text().toStdString();
            }
        }
    }
}

TEST(NotificationCardViewTests, ACountdownShowsTheTimeLeftThenDismissesOnce) {
    NotificationCardFixture f;
    auto c = card(NotificationCategory::dynamicText);
    c.timerSeconds = 3;
    f.view.configure(c);
    // Before the first tick, the message stands alone without a time.
    EXPECT_EQ(f.view.messageLabel()->text(), "Save your work");
    // The first tick shows the full 0:03 and does not count down yet, so a countdown of 3 needs
    // three ticks to reach 0:01.
    for (const char* shown : {"Save your work 0:03", "Save your work 0:02", "Save your work 0:01"}) {
        f.timers->tick();
        EXPECT_EQ(f.view.messageLabel()->text(), shown);
    }
    EXPECT_TRUE(f.reports.actions.empty());
    // The fourth tick finds no time left and empties the message.
    f.timers->tick();
    EXPECT_EQ(f.view.messageLabel()->text(), "");
    // Further ticks must not repeat the dismissal: one report is expected in all, and no timer may
    // be left running.
    f.timers->tick(3);
    ASSERT_EQ(f.reports.actions.size(), 1u);
    EXPECT_EQ(f.reports.actions.front(), std::make_pair(std::string("job-7"), Action::dismiss));
    EXPECT_EQ(f.timers->runningCount(), 0);
}

TEST(NotificationCardViewTests, ClosingDuringACountdownDismissesOnceAndStopsIt) {
    NotificationCardFixture f;
    auto c = card(NotificationCategory::dynamicText);
    c.timerSeconds = 2;
    f.view.configure(c);
    f.view.closeButton()->click();
    // Five ticks would have ended the 2 second countdown, so a timer that was still running would
    // add a second dismissal.
    f.timers->tick(5);
    EXPECT_EQ(f.reports.actions.size(), 1u);
    EXPECT_FALSE(f.view.isCountingDown());
}

TEST(NotificationCardViewTests, OnlyARealActionOfTheDropDownIsReported) {
    NotificationCardFixture f;
    auto c = card(NotificationCategory::flashbar);
    c.actions = {Action::print, Action::download, Action::discard};
    f.view.configure(c);
    auto* dropdown = f.view.actionDropdown();
    // Index 0 is the prompt and stands for no action.
    emit dropdown->activated(0);
    EXPECT_TRUE(f.reports.actions.empty());
    // Entry 3 is the third action, discard, and entry 1 is print: the prompt shifts each action by
    // one. A mapping without that shift would report the wrong action.
    emit dropdown->activated(3);
    emit dropdown->activated(1);
    ASSERT_EQ(f.reports.actions.size(), 2u);
    EXPECT_EQ(f.reports.actions[0].second, Action::discard);
    EXPECT_EQ(f.reports.actions[1].second, Action::print);
    // The prompt is the current entry after an action, so the drop-down does not go on showing the
    // last choice.
    EXPECT_EQ(dropdown->currentIndex(), 0);
}

} // namespace
} // namespace skyloom
