#pragma once

#include "Logging/LogManager.h"
#include "Metrics/IMetricService.h"

#include <memory>

namespace skyloom {

// The process-wide entry point for metrics, bound once at start-up to the
// metric service. Emitting never fails to the caller: failures are logged.
// Using it before `bootstrap` is a programming error that ends the process.
// The binding is guarded by a mutex, so any thread may emit.
class Metrics {
public:
    Metrics() = delete;

    // Binds the facade, replacing any earlier service.
    static void bootstrap(std::shared_ptr<IMetricService> metricService);

    static void emitCount(std::string_view name, double value, const WatchtrelClientTypes::Dimensions& dimensions);
    static void emitSuccess(std::string_view name, const WatchtrelClientTypes::Dimensions& dimensions);
    static void emitError(std::string_view name, const WatchtrelClientTypes::Dimensions& dimensions);
    static void emitTime(std::string_view name, double value, const WatchtrelClientTypes::StandardUnit& unit,
                         const WatchtrelClientTypes::Dimensions& dimensions);
    static void emitTime(std::string_view name, Timestamp timestamp, double value,
                         const WatchtrelClientTypes::StandardUnit& unit,
                         const WatchtrelClientTypes::Dimensions& dimensions);

    // Return the operation's value or rethrow its exception unchanged; see
    // IMetricService::instrument.
    template <class Operation>
    static std::invoke_result_t<Operation> instrumentAsync(Operation&& operation, std::string_view functionName,
                                                           const WatchtrelClientTypes::Dimensions& dimensions) {
        return boundService()->instrumentAsync(std::forward<Operation>(operation), functionName, dimensions);
    }

    template <class Operation>
    static std::invoke_result_t<Operation> instrument(Operation&& operation, std::string_view functionName,
                                                      const WatchtrelClientTypes::Dimensions& dimensions) {
        return boundService()->instrument(std::forward<Operation>(operation), functionName, dimensions);
    }

private:
    // The bound service; ends the process when there is none.
    static std::shared_ptr<IMetricService> boundService();
    static LoggerPtr logger();
};

} // namespace skyloom
