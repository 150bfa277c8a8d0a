#include "BenchReport.h"
#include "BenchSession.h"
#include "TestSupport/DesktopSession.h"

#include <QApplication>

#include <cstring>

// Benchmarks of the display path; with --serve-instance it is the simulated instance of a session benchmark.
int main(int argc, char** argv) {
    skyloom::test::leaveTheDesktopSession();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], skyloom::bench::BenchSession::kServeInstance) == 0) {
        return skyloom::bench::BenchSession::serveInstance(argc, argv);
    }
    benchmark::Initialize(&argc, argv);
    skyloom::bench::BenchReport reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
