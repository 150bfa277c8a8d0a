#include "TestSupport/CrashBacktrace.h"

#include <QApplication>

#include <gtest/gtest.h>

// Every test binary gets a QApplication so that timers, signals, widgets and
// the main-thread helpers behave as they do in the client.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("SkyloomTests");
    // Before the test framework takes its own flags out of argv: a death test's child is known by one of them.
    skyloom::test::installCrashBacktrace(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
