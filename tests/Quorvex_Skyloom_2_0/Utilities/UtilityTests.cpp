/*
 * Exercises the helpers behind the client's windows and uploads: opening links, switching the
 * language, timers and file operations. Link tests swap the desktop for a recording opener, while
 * timer and file tests use real clocks and real temporary folders. Timer blocks run on the main
 * thread, so a test has to wait in a way that lets Qt handle events; a plain sleep there would see
 * no ticks. Message boxes and the chosen language reach beyond a single utility object, so tests
 * that touch them clear up or set their own starting state.
 */
#include "Utilities/FileUtility.h"
#include "Utilities/SkyloomTimer.h"
#include "Utilities/SkyloomTimerFactory.h"
#include "Utilities/UIUtility.h"

#include "Quorvex_Skyloom_2_0/Utilities/RecordingUrlOpener.h"
#include "TestSupport/CapturedLog.h"
#include "TestSupport/TemporaryFolder.h"
#include "TestSupport/WaitUntil.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QMessageBox>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace skyloom {
namespace {

// Each of the ten addresses is tried with three operations and two desktop answers. An operation
// succeeds only when it admits the scheme and the desktop also accepts.
TEST(UIUtilityTests, SchemeTableAndTheDesktopsAnswer) {
    struct Case {
        QString url;
        bool https;
        bool httpOrHttps;
        bool any;
    };
    // QUrl lowers the case of a scheme, so the mixed-case rows behave like the plain ones. An
    // address without a scheme is still handed over by the unrestricted operation, while an empty
    // one is refused by all three.
    const Case cases[] = {
        {"https://portal.skyloom.example/a?b=c", true, true, true},
        {"HTTPS://portal.skyloom.example/", true, true, true},
        {"http://portal.skyloom.example/", false, true, true},
        {"HtTp://portal.skyloom.example/", false, true, true},
        {"mailto:support@skyloom.example", false, false, true},
        {"file:///etc/passwd", false, false, true},
        {"javascript:alert(1)", false, false, true},
        {"ftp://files.skyloom.example/", false, false, true},
        {"portal.skyloom.example/path", false, false, true},
        {"", false, false, false},
    };
    for (const auto& c : cases) {
        const QUrl url(c.url);
        // Member pointers let one loop body cover the three operations, each paired with its own
        // column of the table.
        const std::pair<bool (UIUtility::*)(const QUrl&), bool> operations[] = {
            {&UIUtility::openHttpsUrl, c.https},
            {&UIUtility::openHttpOrHttpsUrl, c.httpOrHttps},
            {&UIUtility::openUrl, c.any},
        };
        for (const auto& [operation, expected] : operations) {
            // The answer is the desktop's: a URL it refused was not opened.
            for (const bool desktopAccepts : {true, false}) {
                auto opener = std::make_shared<test::RecordingUrlOpener>();
                opener->accepts = desktopAccepts;
                UIUtility utility(opener, "/nonexistent/UserDefaults.ini");
                EXPECT_EQ((utility.*operation)(url), expected && desktopAccepts)
                    << c.url.toStdString() << (desktopAccepts ? "" : " refused by the desktop");
                // The count ignores the desktop's answer: an admitted URL is handed over once even
                // if it is then refused, and one with a disallowed scheme never gets that far. For
                // mailto, openHttpsUrl gives 0 and openUrl gives 1.
                EXPECT_EQ(opener->opened.size(), expected ? 1U : 0U) << c.url.toStdString();
            }
        }
    }
}

// A link the desktop could not open says so and shows its address to copy; an opened one shows nothing. Repeated
// failures share one notice. The portal's page after End session, which the user waits for, says so as well.
TEST(UIUtilityTests, ALinkNoBrowserOpenedShowsItsAddressToCopy) {
    // Looks the boxes up afresh at every call and counts visible ones only, since a closed box may
    // remain among the top-level widgets for a while.
    const auto notices = [] {
        std::vector<QMessageBox*> shown;
        for (auto* window : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) {
                shown.push_back(box);
            }
        }
        return shown;
    };
    // Earlier refusals in this process may have left theirs.
    for (auto* box : notices()) {
        box->close();
    }
    auto opener = std::make_shared<test::RecordingUrlOpener>();
    UIUtility utility(opener, "/nonexistent/UserDefaults.ini");
    ASSERT_TRUE(utility.openHttpsUrl(QUrl("https://docs.skyloom.example/guide")));
    EXPECT_TRUE(notices().empty());

    opener->accepts = false;
    EXPECT_FALSE(utility.openHttpOrHttpsUrl(QUrl("http://portal.skyloom.example/signed-out")));
    ASSERT_EQ(notices().size(), 1U);
    EXPECT_TRUE(notices().front()->text().contains("http://portal.skyloom.example/signed-out"))
        << notices().front()->text().toStdString();
    EXPECT_FALSE(utility.openHttpsUrl(QUrl("https://docs.skyloom.example/guide")));
    EXPECT_FALSE(utility.openHttpsUrl(QUrl("https://docs.skyloom.example/troubleshooting")));
    // Three refusals have happened by now, yet one box is expected, and it must hold the address
    // of the latest refusal rather than the first.
    const auto shown = notices();
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown.front()->windowTitle().toStdString(), "No browser opened");
    EXPECT_TRUE(shown.front()->text().contains("https://docs.skyloom.example/troubleshooting"))
        << shown.front()->text().toStdString();
    EXPECT_TRUE(shown.front()->textInteractionFlags() & Qt::TextSelectableByMouse) << "the address can be copied";
    shown.front()->close();
}

TEST(UIUtilityTests, LanguageIsEnglishUntilSet) {
    // The store starts without a settings file, so "en" is the default and not a value left by
    // another test.
    test::TemporaryFolder store;
    UIUtility utility(std::make_shared<test::RecordingUrlOpener>(), store.file("UserDefaults.ini"));
    EXPECT_EQ(utility.getLanguage(), "en");
    // Captures whatever the switch prints and drops it, which keeps the test output readable.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(utility.setLanguage("fr"));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(utility.getLanguage(), "fr");
}

// Qt's own dialogs (choosing a file to upload, printing) speak the client's language, not English, down to the kind
// of entry the file dialog lists, and speak English again when it is chosen.
TEST(UIUtilityTests, QtsOwnDialogsFollowTheInterfaceLanguage) {
    test::TemporaryFolder store;
    // Gives the file dialog a folder to list, whose Type cell is read in both languages below.
    std::filesystem::create_directory(store.file("Reports"));
    UIUtility utility(std::make_shared<test::RecordingUrlOpener>(), store.file("UserDefaults.ini"));
    // Looks the texts up at each call, so the same lambda serves both languages. Without a
    // translation Qt returns the source text, which is why English needs only the keys themselves.
    const auto shown = [] {
        return std::vector<QString>{QCoreApplication::translate("QFileDialog", "Look in:"),
                                    QCoreApplication::translate("QPrintDialog", "Print"),
                                    QCoreApplication::translate("QPlatformTheme", "Cancel")};
    };
    // The Type column of the dialog's listing, for a folder.
    const auto folderType = [&] {
        // A new dialog for each call takes its texts and listing from the language in force at
        // that moment, not from the one before the switch.
        QFileDialog dialog(nullptr, {}, QString::fromStdString(store.path().string()));
        auto* listing = dialog.findChild<QFileSystemModel*>();
        const auto folder = listing->index(QString::fromStdString(store.file("Reports").string()));
        return listing->data(folder.siblingAtColumn(2)).toString();
    };
    ASSERT_TRUE(utility.setLanguage("fr"));
    EXPECT_EQ(shown(), (std::vector<QString>{"Voir dans :", "Imprimer", "Annuler"}));
    QFileDialog dialog;
    EXPECT_EQ(dialog.findChild<QLabel*>("lookInLabel")->text(), "Voir dans :");
    EXPECT_EQ(folderType(), "Dossier");

    // Besides checking the way back, this leaves the process in English, as translations are
    // installed for the whole application.
    ASSERT_TRUE(utility.setLanguage("en"));
    EXPECT_EQ(shown(), (std::vector<QString>{"Look in:", "Print", "Cancel"}));
    EXPECT_EQ(folderType(), "Folder");
}

TEST(SkyloomTimerTests, OneShotTimerFiresOnceAndStillReportsItsTimer) {
    test::CapturedLog log;
    SkyloomTimerFactory factory;
    int fired = 0;
    ISkyloomTimer* firedTimer = nullptr;
    const auto timer = factory.scheduledTimer("once", 0.01, false, [&](ISkyloomTimer& t) {
        ++fired;
        firedTimer = &t;
    });
    ASSERT_TRUE(test::waitUntil([&] { return fired == 1; }));
    // Ten times the 10 ms interval, time enough for a wrongly repeating timer to tick again.
    QTest::qWait(100);
    EXPECT_EQ(fired, 1);
    // The block receives the same object the factory returned, so it can stop its timer without
    // capturing the handle.
    EXPECT_EQ(firedTimer, timer.get());
    EXPECT_TRUE(timer->invalidate());
    EXPECT_TRUE(timer->invalidate()) << "the stopped timer is still held";
    const auto text = log.text();
    EXPECT_NE(text.find("Timer[once] with interval: 0.01 secs, repeats: false scheduled"), std::string::npos);
    // Searching again from one past the first match finds the line of the second call.
    const auto first = text.find("Timer[once] invalidated");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(text.find("Timer[once] invalidated", first + 1), std::string::npos) << "each call logs";
}

TEST(SkyloomTimerTests, RepeatingTimerMadeOnAWorkerTicksOnTheMainThreadUntilInvalidated) {
    test::CapturedLog log;
    SkyloomTimerFactory factory;
    // Atomic because a tick on the wrong thread, the very failure looked for, would otherwise race
    // with the reads here.
    std::atomic<int> ticks = 0;
    std::atomic<bool> offMainThread = false;
    std::shared_ptr<ISkyloomTimer> timer;
    std::thread worker([&] {
        timer = factory.scheduledTimer("healthCheck", 0.005, true, [&](ISkyloomTimer&) {
            // Keeps an earlier true, so one tick off the main thread is remembered even if later
            // ticks are on it.
            offMainThread = offMainThread || QThread::currentThread() != QCoreApplication::instance()->thread();
            ++ticks;
        });
    });
    // The join must come before the handle is used: it makes the worker's assignment to timer
    // visible here.
    worker.join();
    ASSERT_TRUE(test::waitUntil([&] { return ticks >= 3; }));
    EXPECT_FALSE(offMainThread);
    // The main thread is blocked in join while another thread invalidates, so no tick can run
    // between the stop and the count read after it, though one may already be queued.
    std::thread([&] { EXPECT_TRUE(timer->invalidate()); }).join();
    const int atInvalidation = ticks;
    QTest::qWait(100);
    EXPECT_EQ(ticks, atInvalidation) << "no tick after invalidate, not even one already queued";
    EXPECT_NE(log.text().find("Timer[healthCheck] with interval: 0.005 secs, repeats: true scheduled"),
              std::string::npos);
}

TEST(SkyloomTimerTests, DroppingTheTimerStopsIt) {
    SkyloomTimerFactory factory;
    int ticks = 0;
    auto timer = factory.scheduledTimer("dropped", 0.005, true, [&](ISkyloomTimer&) { ++ticks; });
    // Happens before any event is handled, so no tick could have come earlier. Zero ticks over the
    // next 60 ms, twelve intervals, shows that the factory keeps no timer alive: whoever wants one
    // must hold the handle.
    timer.reset();
    QTest::qWait(60);
    EXPECT_EQ(ticks, 0);
}

// 4,294,968 s is 4,294,968,000 ms, which 32-bit milliseconds would count as 704 ms: a session reminder 49.7 days
// ahead, or the health-check interval a portal hands over.
TEST(SkyloomTimerTests, AnIntervalBeyondThirtyTwoBitMillisecondsDoesNotComeEarly) {
    SkyloomTimerFactory factory;
    int ticks = 0;
    // Both handles are kept to the end of the test, since a dropped timer stops and the check
    // would then pass for the wrong reason.
    const auto reminder =
        factory.scheduledTimer("sessionRemaining", 4294968.0, false, [&](ISkyloomTimer&) { ++ticks; });
    const auto healthCheck = factory.scheduledTimer("healthCheck", 4294968.0, true, [&](ISkyloomTimer&) { ++ticks; });
    // More than twice the wrapped 704 ms, so an overflowing one-shot would have ticked once and an
    // overflowing repeating timer twice.
    QTest::qWait(1500);
    EXPECT_EQ(ticks, 0);
}

TEST(SkyloomTimerTests, ALongIntervalIsWaitedOutInLegsBeforeEachTick) {
    // The interval is deliberately no multiple of the leg: 70 ms is three legs of 20 ms and a rest
    // of 10 ms. A tick after one leg, or after three without the rest, would come before 70 ms and
    // fail.
    constexpr std::int64_t legMs = 20;
    constexpr double intervalSecs = 0.07;
    for (const bool repeats : {false, true}) {
        SCOPED_TRACE(repeats ? "repeating" : "one-shot");
        const auto timer = std::make_shared<SkyloomTimer>(LogManager::defaultLogger(), "long", legMs);
        QElapsedTimer clock;
        std::vector<qint64> ticksAtMs;
        // Started before the timer is scheduled, so a measured time can only be longer than the
        // wait, never shorter, and the lower bounds below hold on a slow machine too.
        clock.start();
        timer->schedule(intervalSecs, repeats, [&](ISkyloomTimer&) { ticksAtMs.push_back(clock.elapsed()); });
        ASSERT_TRUE(test::waitUntil([&] { return ticksAtMs.size() >= (repeats ? 2u : 1u); }));
        // Longer than one interval, so a one-shot timer that started over would show a second
        // tick.
        QTest::qWait(100);
        timer->invalidate();
        ASSERT_GE(ticksAtMs.size(), 1u);
        EXPECT_GE(ticksAtMs[0], 70);
        if (repeats) {
            // Two full intervals from the start: the second tick has to wait through all its legs
            // again, not just the last one.
            EXPECT_GE(ticksAtMs[1], 140);
        } else {
            EXPECT_EQ(ticksAtMs.size(), 1u);
        }
    }
}

// The steps build on each other: the file moved into the archive is the obstacle for the second
// move, then the target of the replacement, and finally part of the tree that is removed. Changing
// their order changes what later checks mean.
TEST(FileUtilityTests, OperationsFailAsTheUploadExpects) {
    test::TemporaryFolder folder;
    FileUtility files;
    test::writeFile(folder.file("a_b_1.log"), "a");
    test::writeFile(folder.file(".hidden"), "h");
    files.createDirectory(folder.file("archive/deep"), true);
    // The parent x does not exist and the flag is false, so creation fails, whereas the call above
    // made archive and deep in one go.
    EXPECT_THROW(files.createDirectory(folder.file("x/y"), false), std::filesystem::filesystem_error);

    auto visible = files.contentsOfDirectory(folder.path(), IFileUtility::DirectoryOptions::skipsHiddenFiles);
    // A directory is listed in no fixed order, so the result is sorted before it is compared.
    std::sort(visible.begin(), visible.end());
    EXPECT_EQ(visible, (std::vector{folder.file("a_b_1.log"), folder.file("archive")}));
    // The log, the hidden file and archive make three; deep is not counted, as the listing does
    // not descend into folders.
    EXPECT_EQ(files.contentsOfDirectory(folder.path(), IFileUtility::DirectoryOptions::none).size(), 3U);
    EXPECT_THROW(files.contentsOfDirectory(folder.file("missing"), IFileUtility::DirectoryOptions::none),
                 std::filesystem::filesystem_error);

    // Read before the move, so that the date of the moved file can be compared exactly. The five
    // minutes only check that the value is a current time on the system clock.
    const auto before = files.modificationDate(folder.file("a_b_1.log"));
    EXPECT_LT(std::chrono::abs(std::chrono::system_clock::now() - before), std::chrono::minutes(5));
    files.moveItem(folder.file("a_b_1.log"), folder.file("archive/a_b_1.log"));
    EXPECT_EQ(files.modificationDate(folder.file("archive/a_b_1.log")), before) << "moving keeps the date";
    test::writeFile(folder.file("a_b_1.log"), "again");
    EXPECT_THROW(files.moveItem(folder.file("a_b_1.log"), folder.file("archive/a_b_1.log")),
                 std::filesystem::filesystem_error);
    EXPECT_EQ(test::readFile(folder.file("archive/a_b_1.log")), "a") << "an existing target is kept";
    files.replaceItem(folder.file("a_b_1.log"), folder.file("archive/a_b_1.log"));
    EXPECT_EQ(test::readFile(folder.file("archive/a_b_1.log")), "again") << "replacing takes the target's place";
    EXPECT_FALSE(files.fileExists(folder.file("a_b_1.log")));
    // The replacement above used up the source, so repeating it fails for want of a file to move.
    EXPECT_THROW(files.replaceItem(folder.file("a_b_1.log"), folder.file("archive/a_b_1.log")),
                 std::filesystem::filesystem_error);

    // The folder still holds deep and the log, so removal has to take the whole tree. A second
    // removal throws instead of passing silently.
    files.removeItem(folder.file("archive"));
    EXPECT_FALSE(files.fileExists(folder.file("archive")));
    EXPECT_THROW(files.removeItem(folder.file("archive")), std::filesystem::filesystem_error);
}

} // namespace
} // namespace skyloom
