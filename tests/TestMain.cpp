#include "TestSupport/CrashBacktrace.h"
#include "TestSupport/DesktopSession.h"
#include "TestSupport/XDisplayOfItsOwn.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <iostream>

namespace {

// The screen of the X display that the tests of this run get ("1280x800x24"), set by CTest for the run of the suites
// named "…OnAnXDisplay".
constexpr const char* kOwnXDisplay = "SKYLOOM_TEST_X_DISPLAY";

// The loop's turn a test began (its input events, the work it posted) ends before the next test begins: the client
// waits for the next turn for some work asked for in a turn that delivers an input event.
class PostedEventsRunAfterEachTest : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override { QCoreApplication::sendPostedEvents(); }
};

} // namespace

// Every test binary gets a QApplication so that timers, signals, widgets and
// the main-thread helpers behave as they do in the client.
int main(int argc, char** argv) {
    skyloom::test::leaveTheDesktopSession();
    // The tests that need a window system and its window manager run on a display of their own, started here before
    // the application takes the platform; the others run offscreen.
    skyloom::test::XDisplayOfItsOwn display;
    if (const auto screen = qEnvironmentVariable(kOwnXDisplay); !screen.isEmpty()) {
        const auto failure = display.start(screen, QProcessEnvironment::systemEnvironment());
        if (!failure.empty()) {
            std::cerr << failure << std::endl;
            return 1;
        }
        qputenv("DISPLAY", display.name().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("SkyloomTests");
    // Before the test framework takes its own flags out of argv: a death test's child is known by one of them.
    skyloom::test::installCrashBacktrace(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new PostedEventsRunAfterEachTest);
    return RUN_ALL_TESTS();
}
