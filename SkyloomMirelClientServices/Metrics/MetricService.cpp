/*
 * Turns counts, times and outcomes into datums and hands them to the publisher on the calling
 * thread. The emit methods all lead to emitMetric, which merges the dimensions and publishes; an
 * outcome is a pair of counts. runInstrumented times an operation and passes the result to a
 * success or a failure method. Those two, like emitSuccess and emitError, log a standard exception
 * raised while emitting, whereas emitCount and emitTime let it reach the caller.
 */
#include "Metrics/MetricService.h"

#include "Errors/QuaselPortalApiError.h"
#include "Metrics/MetricNames.h"

#include <algorithm>
#include <chrono>

namespace skyloom {

namespace {

using WatchtrelClientTypes::Dimension;
using WatchtrelClientTypes::Dimensions;
using WatchtrelClientTypes::StandardUnit;

std::string derivedName(std::string_view name, std::string_view part) {
    std::string derived(name);
    derived += MetricNames::separator;
    derived += part;
    return derived;
}

// The view borrows the optional's string, so it must be used before that string changes; "(null)"
// is for log text only.
std::string_view textOrNull(const std::optional<std::string>& text) {
    return text ? std::string_view(*text) : std::string_view("(null)");
}

// The HTTP status code of a failed portal call, when it carries one.
std::optional<std::int64_t> portalStatusCode(const std::exception_ptr& error) {
    // An exception_ptr reveals its type only when rethrown. Any exception other than a portal
    // error is swallowed here and yields no code.
    try {
        std::rethrow_exception(error);
    } catch (const QuaselPortalApiError& failure) {
        const auto code = failure.httpStatusCode();
        // A code that is present can still be the marker for "none", which must not end up in a
        // metric name.
        if (code && *code != QuaselPortalApiError::noStatusCode) {
            return code;
        }
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace

MetricService::MetricService(std::shared_ptr<ICommonDimensionProvider> commonDimensionsProvider,
                             std::shared_ptr<IMetricPublisher> metricPublisher)
    : logger(LogManager::defaultLogger()), fCommonDimensionsProvider(std::move(commonDimensionsProvider)),
      fMetricPublisher(std::move(metricPublisher)) {}

std::shared_ptr<ICommonDimensionProvider> MetricService::commonDimensionsProvider() const {
    // The pointer is copied under the lock and used after its release. An emission already under
    // way thus keeps its provider alive when another thread replaces it, and the provider's own
    // work never runs under this mutex.
    std::lock_guard lock(fCollaboratorsMutex);
    return fCommonDimensionsProvider;
}

void MetricService::setCommonDimensionsProvider(std::shared_ptr<ICommonDimensionProvider> provider) {
    std::lock_guard lock(fCollaboratorsMutex);
    fCommonDimensionsProvider = std::move(provider);
}

std::shared_ptr<IMetricPublisher> MetricService::metricPublisher() const {
    std::lock_guard lock(fCollaboratorsMutex);
    return fMetricPublisher;
}

void MetricService::setMetricPublisher(std::shared_ptr<IMetricPublisher> publisher) {
    std::lock_guard lock(fCollaboratorsMutex);
    fMetricPublisher = std::move(publisher);
}

void MetricService::emitCount(std::string_view name, double value, const Dimensions& dimensions) {
    emitMetric(name, std::chrono::system_clock::now(), value, StandardUnit::Case::count, dimensions);
}

void MetricService::emitSuccess(std::string_view name, const Dimensions& dimensions) {
    try {
        emitOutcome(name, true, dimensions);
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "EmitSuccess metric failed. error: {}", error.what());
    }
}

void MetricService::emitError(std::string_view name, const Dimensions& dimensions) {
    try {
        emitOutcome(name, false, dimensions);
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "EmitError metric failed. error: {}", error.what());
    }
}

void MetricService::emitTime(std::string_view name, double value, const StandardUnit& unit,
                             const Dimensions& dimensions) {
    emitMetric(name, std::chrono::system_clock::now(), value, unit, dimensions);
}

void MetricService::emitTime(std::string_view name, Timestamp timestamp, double value, const StandardUnit& unit,
                             const Dimensions& dimensions) {
    emitMetric(name, timestamp, value, unit, dimensions);
}

void MetricService::runInstrumented(const std::function<void()>& operation, std::string_view functionName,
                                    const Dimensions& dimensions) {
    // Durations use the steady clock, which adjustments of the system time cannot shift; the
    // datum's timestamp comes from the system clock.
    const auto start = std::chrono::steady_clock::now();
    try {
        operation();
    } catch (...) {
        // Recorded before the rethrow, while the exception is still current. A standard exception
        // raised by the emission is logged inside the call, so the caller still receives the
        // operation's own.
        emitInstrumentFail(functionName, dimensions, std::current_exception());
        throw;
    }
    // Taken before anything is emitted, so the cost of publishing is not counted. This part stays
    // outside the try block, so that trouble here is not recorded as a failure of the operation.
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    emitInstrumentSuccess(functionName, dimensions, elapsed.count());
}

void MetricService::emitInstrumentSuccess(std::string_view functionName, const Dimensions& dimensions,
                                          double elapsedInMillis) {
    try {
        // The time goes first: if publishing it throws, the two outcome counts are skipped as
        // well.
        emitTime(derivedName(functionName, MetricNames::time), elapsedInMillis, StandardUnit::Case::milliseconds,
                 dimensions);
        emitOutcome(functionName, true, dimensions);
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "Emit metric failed. error: {}", error.what());
    }
}

void MetricService::emitInstrumentFail(std::string_view functionName, const Dimensions& dimensions,
                                       const std::exception_ptr& error) {
    try {
        // A portal error with status 403 gives three datums: ".success" with 0, ".error" with 1
        // and ".HttpStatusCode.403" with 1. Other exceptions give only the first two.
        emitOutcome(functionName, false, dimensions);
        if (const auto code = portalStatusCode(error)) {
            const auto statusName =
                derivedName(derivedName(functionName, MetricNames::httpStatusCode), std::to_string(*code));
            emitCount(statusName, 1, dimensions);
        }
    } catch (const std::exception& failure) {
        LOG_ERROR(logger, "Emit metric failed. error: {}", failure.what());
    }
}

void MetricService::emitMetric(std::string_view name, Timestamp timestamp, double value, const StandardUnit& unit,
                               const Dimensions& dimensions) {
    WatchtrelClientTypes::MetricDatum datum;
    datum.metricName = std::string(name);
    datum.value = value;
    datum.unit = WatchtrelClientTypes::Unit{unit};
    datum.timestamp = timestamp;
    datum.storageResolution = DefaultStorageResolution;
    datum.dimensions = mergedDimensions(name, dimensions);
    // The returned shared pointer lives until the end of this statement, so the publisher cannot
    // be destroyed during the call even if it is replaced meanwhile.
    metricPublisher()->publish(datum);
}

void MetricService::emitOutcome(std::string_view name, bool succeeded, const Dimensions& dimensions) {
    // Both counts are sent whatever the outcome, one as 1 and the other as 0. If the first throws,
    // the second is not attempted.
    emitCount(derivedName(name, MetricNames::success), succeeded ? 1 : 0, dimensions);
    emitCount(derivedName(name, MetricNames::error), succeeded ? 0 : 1, dimensions);
}

// The common dimensions first, in their order; a caller's dimension with the
// name of one already listed takes that entry's place with its own value.
Dimensions MetricService::mergedDimensions(std::string_view name, const Dimensions& dimensions) const {
    // The list is this call's own copy, so the changes below do not carry over to the next metric.
    // Common CID=a, OsVersion=1 with the caller's OsVersion=2, Region=x gives CID=a, OsVersion=2,
    // Region=x.
    auto merged = commonDimensionsProvider()->getCommonDimensions();
    for (const auto& dimension : dimensions) {
        // The search also covers caller dimensions added in earlier rounds, so when the caller
        // repeats a name, the last value wins.
        const auto existing = std::find_if(merged.begin(), merged.end(), [&dimension](const Dimension& entry) {
            return entry.name == dimension.name;
        });
        if (existing == merged.end()) {
            merged.push_back(dimension);
            continue;
        }
        // An equal value changes nothing, so it is passed over without a warning.
        if (existing->value == dimension.value) {
            continue;
        }
        // Logged before the assignment, while the old value can still be read.
        LOG_WARNING(logger, "Metric({}) already had a Dimension({}) with value: {} which overriden with new value: {}",
                    name, textOrNull(existing->name), textOrNull(existing->value), textOrNull(dimension.value));
        existing->value = dimension.value;
    }
    return merged;
}

} // namespace skyloom
