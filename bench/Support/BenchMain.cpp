#include "TestSupport/DesktopSession.h"

#include <QApplication>

#include <benchmark/benchmark.h>

// Runs one executable's benchmarks with an application object in place, as
// the client has one: sockets, timers and widgets need it.
int main(int argc, char** argv) {
    skyloom::test::leaveTheDesktopSession();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
