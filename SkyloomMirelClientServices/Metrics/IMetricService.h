#pragma once

#include "Metrics/TimestampFormat.h"
#include "Metrics/WatchtrelClientTypes/Dimension.h"
#include "Metrics/WatchtrelClientTypes/StandardUnit.h"

#include <functional>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace skyloom {

// Records counts, durations and outcomes as metric datums.
class IMetricService {
public:
    virtual ~IMetricService() = default;

    // Fails when the datum cannot be published.
    virtual void emitCount(std::string_view name, double value, const WatchtrelClientTypes::Dimensions& dimensions) = 0;
    // The success/error pair; never fails (failures are logged).
    virtual void emitSuccess(std::string_view name, const WatchtrelClientTypes::Dimensions& dimensions) = 0;
    virtual void emitError(std::string_view name, const WatchtrelClientTypes::Dimensions& dimensions) = 0;
    // Fail when the datum cannot be published. The first is timestamped now.
    virtual void emitTime(std::string_view name, double value, const WatchtrelClientTypes::StandardUnit& unit,
                          const WatchtrelClientTypes::Dimensions& dimensions) = 0;
    virtual void emitTime(std::string_view name, Timestamp timestamp, double value,
                          const WatchtrelClientTypes::StandardUnit& unit,
                          const WatchtrelClientTypes::Dimensions& dimensions) = 0;

    // Runs the operation on the calling thread, records its time and outcome
    // under `functionName`, and returns its value or rethrows its exception
    // unchanged. Operations are blocking; the "async" form is the one that
    // callers run on a worker thread, and behaves the same.
    template <class Operation>
    std::invoke_result_t<Operation> instrumentAsync(Operation&& operation, std::string_view functionName,
                                                    const WatchtrelClientTypes::Dimensions& dimensions) {
        return instrument(std::forward<Operation>(operation), functionName, dimensions);
    }

    template <class Operation>
    std::invoke_result_t<Operation> instrument(Operation&& operation, std::string_view functionName,
                                               const WatchtrelClientTypes::Dimensions& dimensions) {
        using Result = std::invoke_result_t<Operation>;
        static_assert(!std::is_reference_v<Result>, "an instrumented operation returns a value");
        if constexpr (std::is_void_v<Result>) {
            runInstrumented([&operation] { std::invoke(operation); }, functionName, dimensions);
        } else {
            std::optional<Result> result;
            runInstrumented([&operation, &result] { result.emplace(std::invoke(operation)); }, functionName,
                            dimensions);
            return std::move(*result);
        }
    }

protected:
    // Times the operation and records its outcome; an exception of the
    // operation leaves it unchanged, after the outcome has been recorded.
    virtual void runInstrumented(const std::function<void()>& operation, std::string_view functionName,
                                 const WatchtrelClientTypes::Dimensions& dimensions) = 0;
};

} // namespace skyloom
