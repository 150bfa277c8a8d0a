/*
 * Forwards each metric call to one process-wide service held behind a mutex. An emit call first
 * fetches the bound service and a logger, then runs the service call inside a handler that turns a
 * standard exception into an error log line. The service has to be bound before the first emit,
 * because fetching it while none is set aborts the process.
 */
#include "Metrics/Metrics.h"

#include <cstdlib>
#include <iostream>
#include <mutex>

namespace skyloom {

namespace {

struct Binding {
    std::mutex mutex;
    std::shared_ptr<IMetricService> metricService;
};

Binding& binding() {
    // Allocated once and never deleted, so code that emits while static objects are being
    // destroyed still finds a live mutex and pointer.
    static auto* instance = new Binding();
    return *instance;
}

[[noreturn]] void terminateUnbound() {
    constexpr auto message = "MetricService has been not bootstrapped";
    // std::abort does not flush the streams, so std::endl has to push the message out first.
    std::cout << message << std::endl;
    std::cerr << message << std::endl;
    std::abort();
}

constexpr std::string_view kCountFailure = "Could not emit metric count for metricName: ";
constexpr std::string_view kTimeFailure = "Could not emit time for metricName: ";

// A metric failure stops here: it is logged and never reaches the emitter.
template <class Emit>
void emitOrLog(const std::shared_ptr<IMetricService>& service, const LoggerPtr& logger, std::string_view failure,
               std::string_view name, Emit&& emitMetric) {
    // The callable runs before this returns, so the emit methods can capture their arguments by
    // reference.
    try {
        emitMetric(*service);
    } catch (const std::exception&) {
        LOG_ERROR(logger, "{}{}", failure, name);
    }
}

} // namespace

void Metrics::bootstrap(std::shared_ptr<IMetricService> metricService) {
    auto& bound = binding();
    std::lock_guard lock(bound.mutex);
    // Binding a null pointer leaves the facade unbound, and the next emit then ends the process.
    bound.metricService = std::move(metricService);
}

std::shared_ptr<IMetricService> Metrics::boundService() {
    auto& bound = binding();
    std::unique_lock lock(bound.mutex);
    // The copy shares ownership, so a bootstrap on another thread can replace the service while
    // this caller is still using it. The lock covers only the copy, not the metric call that
    // follows.
    auto service = bound.metricService;
    lock.unlock();
    if (!service) {
        terminateUnbound();
    }
    return service;
}

// Asked for at each use, not kept for the process: the log manager hands out the logger its latest initialization
// says, and keeps it, so the facade writes where every logger made after that writes.
LoggerPtr Metrics::logger() {
    return LogManager::defaultLogger();
}

void Metrics::emitCount(std::string_view name, double value, const WatchtrelClientTypes::Dimensions& dimensions) {
    emitOrLog(boundService(), logger(), kCountFailure, name,
              [&](IMetricService& service) { service.emitCount(name, value, dimensions); });
}

void Metrics::emitSuccess(std::string_view name, const WatchtrelClientTypes::Dimensions& dimensions) {
    // Success and error metrics share the count failure text, so in the log only the metric name
    // tells them apart.
    emitOrLog(boundService(), logger(), kCountFailure, name,
              [&](IMetricService& service) { service.emitSuccess(name, dimensions); });
}

void Metrics::emitError(std::string_view name, const WatchtrelClientTypes::Dimensions& dimensions) {
    emitOrLog(boundService(), logger(), kCountFailure, name,
              [&](IMetricService& service) { service.emitError(name, dimensions); });
}

void Metrics::emitTime(std::string_view name, double value, const WatchtrelClientTypes::StandardUnit& unit,
                       const WatchtrelClientTypes::Dimensions& dimensions) {
    emitOrLog(boundService(), logger(), kTimeFailure, name,
              [&](IMetricService& service) { service.emitTime(name, value, unit, dimensions); });
}

void Metrics::emitTime(std::string_view name, Timestamp timestamp, double value,
                       const WatchtrelClientTypes::StandardUnit& unit,
                       const WatchtrelClientTypes::Dimensions& dimensions) {
    emitOrLog(boundService(), logger(), kTimeFailure, name,
              [&](IMetricService& service) { service.emitTime(name, timestamp, value, unit, dimensions); });
}

} // namespace skyloom
