/*
 * Checks that a URL passed to the opener reaches Qt's desktop services on the main thread,
 * whichever thread asks, and that the caller gets the desktop's answer. One test routes https to a
 * recorder and calls from both the main thread and a worker. The other leaves https without a
 * handler, so that the offscreen platform refuses the URL, and then reads the log.
 */
#include "Browser/DesktopUrlOpener.h"
#include "SkyloomMirelClientServices/Browser/UrlRecorder.h"
#include "TestSupport/CapturedLog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>

#include <atomic>
#include <chrono>
#include <thread>

namespace skyloom {
namespace {

TEST(DesktopUrlOpenerTests, HandsTheUrlToTheDesktopOnTheMainThreadAndAnswersWhatItSaid) {
    test::UrlRecorder recorder;
    QDesktopServices::setUrlHandler("https", &recorder, "handle");
    DesktopUrlOpener opener;

    EXPECT_TRUE(opener.openUrl("https://idp.skyloom.test/login?state=abc"));
    ASSERT_EQ(recorder.urls.size(), 1u);
    EXPECT_EQ(recorder.urls[0].toString().toStdString(), "https://idp.skyloom.test/login?state=abc");

    // A worker waits for the main thread's answer.
    std::atomic<int> answer = -1;
    std::thread worker([&opener, &answer] { answer = opener.openUrl("https://idp.skyloom.test/other") ? 1 : 0; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The worker's call is carried out on the main thread, so this thread has to keep processing
    // events; joining at once would leave the two waiting for each other.
    while (answer == -1 && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents();
    }
    worker.join();
    EXPECT_EQ(answer, 1);
    ASSERT_EQ(recorder.urls.size(), 2u);
    EXPECT_EQ(recorder.urls[1].toString().toStdString(), "https://idp.skyloom.test/other");
    EXPECT_EQ(recorder.threads[1], QCoreApplication::instance()->thread());
    // The handler is registered for the whole process, so it is removed before the recorder goes
    // out of scope and before another test needs https unhandled.
    QDesktopServices::unsetUrlHandler("https");
}

TEST(DesktopUrlOpenerTests, AUrlTheDesktopRefusesIsReportedAsNotOpened) {
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        GTEST_SKIP() << "only the offscreen platform refuses every URL it has no handler for";
    }
    test::CapturedLog log;
    DesktopUrlOpener opener;
    EXPECT_FALSE(opener.openUrl("https://idp.skyloom.test/login?state=abc"));
    EXPECT_NE(log.text().find("The browser could not be opened"), std::string::npos);
    EXPECT_EQ(log.text().find("state=abc"), std::string::npos) << "the URL may carry sign-in values";
}

} // namespace
} // namespace skyloom
