#include "Logging/LogManager.h"
#include "Support/BenchInstance.h"
#include "Support/BenchThread.h"
#include "TestSupport/TemporaryFolder.h"

#include <QWebSocket>

#include <benchmark/benchmark.h>

#include <future>
#include <memory>

namespace skyloom::bench {
namespace {

struct Instance {
    Instance() {
        LogManager::setHomeDirectory(logs.path());
        LogManager::initialize("skyloom-client-manager", {{"skyloom-client-manager", "logs/client"}}, LogLevel::Info);
    }

    // Made once and kept until the process ends: its threads and sockets are never torn down after the application.
    static Instance& shared() {
        static auto* instance = new Instance();
        return *instance;
    }

    test::TemporaryFolder logs;
    BenchInstance instance;
    BenchThread clientThread;
};

// The project: the framework client's connect to the simulated instance, until the session stands.
void connectProject(benchmark::State& state) {
    auto& instance = Instance::shared();
    for (auto _ : state) {
        auto client = instance.instance.makeClient();
        if (!BenchInstance::connect(*client)) {
            state.SkipWithError("the connect failed");
            return;
        }
        state.PauseTiming();
        client->disconnect();
        client.reset();
        state.ResumeTiming();
    }
}

// The floor: a bare secure WebSocket opened to the same instance, until the upgrade is answered. It verifies the
// instance against what the client must trust: the system's store and the extra certificate store.
void connectFloor(benchmark::State& state) {
    auto& instance = Instance::shared();
    const auto url = instance.instance.url();
    const auto tls = BenchInstance::trustingSystemAndTestCa();
    for (auto _ : state) {
        std::promise<void> connected;
        std::unique_ptr<QWebSocket> socket;
        instance.clientThread.run([&] {
            socket = std::make_unique<QWebSocket>();
            socket->setSslConfiguration(tls);
            QObject::connect(socket.get(), &QWebSocket::connected, [&connected] { connected.set_value(); });
            socket->open(url);
        });
        connected.get_future().wait();
        state.PauseTiming();
        instance.clientThread.run([&] { socket.reset(); });
        state.ResumeTiming();
    }
}

BENCHMARK(connectProject)->Name("connect to the instance/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(connectFloor)->Name("connect to the instance/floor")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace skyloom::bench
