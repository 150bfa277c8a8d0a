#include "Browser/DesktopUrlOpener.h"
#include "SkyloomMirelClientServices/Browser/UrlRecorder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDesktopServices>

#include <thread>

namespace skyloom {
namespace {

TEST(DesktopUrlOpenerTests, HandsTheUrlToTheDesktopOnTheMainThread) {
    test::UrlRecorder recorder;
    QDesktopServices::setUrlHandler("https", &recorder, "handle");
    DesktopUrlOpener opener;

    opener.openUrl("https://idp.skyloom.test/login?state=abc");
    ASSERT_EQ(recorder.urls.size(), 1u);
    EXPECT_EQ(recorder.urls[0].toString().toStdString(), "https://idp.skyloom.test/login?state=abc");

    std::thread worker([&opener] { opener.openUrl("https://idp.skyloom.test/other"); });
    worker.join();
    EXPECT_EQ(recorder.urls.size(), 1u);
    QCoreApplication::processEvents();
    ASSERT_EQ(recorder.urls.size(), 2u);
    EXPECT_EQ(recorder.urls[1].toString().toStdString(), "https://idp.skyloom.test/other");
    EXPECT_EQ(recorder.threads[1], QCoreApplication::instance()->thread());
    QDesktopServices::unsetUrlHandler("https");
}

} // namespace
} // namespace skyloom
