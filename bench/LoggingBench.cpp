#include "Logging/LogManager.h"
#include "Logging/LogWriteQueue.h"
#include "TestSupport/TemporaryFolder.h"

// The floor's calls below the level must be real level checks, not compiled away.
#define SPDLOG_ACTIVE_LEVEL SPDLOG_LEVEL_TRACE
#include <benchmark/benchmark.h>
#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/details/file_helper.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <memory>
#include <thread>

namespace skyloom::bench {
namespace {

constexpr int kBatch = 1000;

// The floor's file sink: what spdlog's basic file sink does, counting what it has written so that a run can wait
// for its lines.
class CountingFileSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit CountingFileSink(const std::string& path) { fFile.open(path, true); }
    std::atomic<std::uint64_t> written{0};

protected:
    void sink_it_(const spdlog::details::log_msg& message) override {
        spdlog::memory_buf_t formatted;
        formatter_->format(message, formatted);
        fFile.write(formatted);
        written.fetch_add(1, std::memory_order_release);
    }
    void flush_() override { fFile.flush(); }

private:
    spdlog::details::file_helper fFile;
};

// The project's logger of one label, and the floor: an asynchronous logger with a file sink, a queue of the same
// size that blocks when full, and a pattern that carries what the project's lines carry.
struct Loggers {
    Loggers() {
        LogManager::setHomeDirectory(folder.path());
        LogManager::initialize("bench-default", {}, LogLevel::Info);
        project = LogManager::logger("bench");
        spdlog::init_thread_pool(LogWriteQueue::kDefaultCapacity, 1);
        floorSink = std::make_shared<CountingFileSink>((folder.path() / "floor.log").string());
        floor = std::make_shared<spdlog::async_logger>("floor", floorSink, spdlog::thread_pool(),
                                                       spdlog::async_overflow_policy::block);
        floor->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] [%t] [%s:%#] %! > %v");
        floor->set_level(spdlog::level::info);
    }

    // Made once and kept until the process ends: its threads and sockets are never torn down after the application.
    static Loggers& shared() {
        static auto* loggers = new Loggers();
        return *loggers;
    }

    void drainProject() { LogWriteQueue::shared().waitUntilIdle(); }
    void drainFloor() {
        const auto target = floorSubmitted.load();
        while (floorSink->written.load(std::memory_order_acquire) < target) {
            std::this_thread::yield();
        }
        floorSink->flush();
    }

    test::TemporaryFolder folder;
    LoggerPtr project;
    std::shared_ptr<CountingFileSink> floorSink;
    std::shared_ptr<spdlog::async_logger> floor;
    std::atomic<std::uint64_t> floorSubmitted{0};
};

void callerProject(benchmark::State& state) {
    auto& loggers = Loggers::shared();
    std::int64_t index = 0;
    for (auto _ : state) {
        LOG_INFO(loggers.project, "request {} answered in {} ms", ++index, 12.5);
    }
    loggers.drainProject();
}

void callerFloor(benchmark::State& state) {
    auto& loggers = Loggers::shared();
    std::int64_t index = 0;
    for (auto _ : state) {
        SPDLOG_LOGGER_INFO(loggers.floor, "request {} answered in {} ms", ++index, 12.5);
    }
    loggers.floorSubmitted += static_cast<std::uint64_t>(index);
    loggers.drainFloor();
}

// Lines per second until they are in the file.
void linesProject(benchmark::State& state) {
    auto& loggers = Loggers::shared();
    for (auto _ : state) {
        for (int index = 0; index < kBatch; ++index) {
            LOG_INFO(loggers.project, "request {} answered in {} ms", index, 12.5);
        }
        loggers.drainProject();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void linesFloor(benchmark::State& state) {
    auto& loggers = Loggers::shared();
    for (auto _ : state) {
        for (int index = 0; index < kBatch; ++index) {
            SPDLOG_LOGGER_INFO(loggers.floor, "request {} answered in {} ms", index, 12.5);
        }
        loggers.floorSubmitted += kBatch;
        loggers.drainFloor();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void belowLevelProject(benchmark::State& state) {
    auto& loggers = Loggers::shared();
    std::int64_t index = 0;
    for (auto _ : state) {
        LOG_DEBUG(loggers.project, "request {} answered in {} ms", ++index, 12.5);
        benchmark::ClobberMemory();
    }
}

void belowLevelFloor(benchmark::State& state) {
    auto& loggers = Loggers::shared();
    std::int64_t index = 0;
    for (auto _ : state) {
        SPDLOG_LOGGER_DEBUG(loggers.floor, "request {} answered in {} ms", ++index, 12.5);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(callerProject)->Name("log call, caller time/project")->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(callerFloor)->Name("log call, caller time/floor")->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(linesProject)->Name("log lines to file/project")->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(linesFloor)->Name("log lines to file/floor")->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(belowLevelProject)->Name("debug call below the level/project");
BENCHMARK(belowLevelFloor)->Name("debug call below the level/floor");

} // namespace
} // namespace skyloom::bench
