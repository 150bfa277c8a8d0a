#pragma once

#include "Logging/LogManager.h"
#include "Metrics/ICommonDimensionProvider.h"
#include "Metrics/IMetricPublisher.h"
#include "Metrics/IMetricService.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>

namespace skyloom {

// Turns each measurement into one datum that carries the common dimensions
// first and the caller's after them, and publishes it at once; nothing is
// kept between metrics. Every emission runs on the caller's thread from start
// to end; the two collaborators may be replaced at any time and are guarded by
// one mutex, held only while they are read or swapped.
class MetricService : public IMetricService {
public:
    static constexpr std::int64_t DefaultStorageResolution = 60;

    MetricService(std::shared_ptr<ICommonDimensionProvider> commonDimensionsProvider,
                  std::shared_ptr<IMetricPublisher> metricPublisher);

    std::shared_ptr<ICommonDimensionProvider> commonDimensionsProvider() const;
    void setCommonDimensionsProvider(std::shared_ptr<ICommonDimensionProvider> provider);
    std::shared_ptr<IMetricPublisher> metricPublisher() const;
    void setMetricPublisher(std::shared_ptr<IMetricPublisher> publisher);

    void emitCount(std::string_view name, double value, const WatchtrelClientTypes::Dimensions& dimensions) override;
    void emitSuccess(std::string_view name, const WatchtrelClientTypes::Dimensions& dimensions) override;
    void emitError(std::string_view name, const WatchtrelClientTypes::Dimensions& dimensions) override;
    void emitTime(std::string_view name, double value, const WatchtrelClientTypes::StandardUnit& unit,
                  const WatchtrelClientTypes::Dimensions& dimensions) override;
    void emitTime(std::string_view name, Timestamp timestamp, double value,
                  const WatchtrelClientTypes::StandardUnit& unit,
                  const WatchtrelClientTypes::Dimensions& dimensions) override;

    // The outcome metrics of an instrumented operation; never fail.
    virtual void emitInstrumentSuccess(std::string_view functionName,
                                       const WatchtrelClientTypes::Dimensions& dimensions, double elapsedInMillis);
    virtual void emitInstrumentFail(std::string_view functionName, const WatchtrelClientTypes::Dimensions& dimensions,
                                    const std::exception_ptr& error);
    // Builds and publishes one datum; every emission ends here.
    virtual void emitMetric(std::string_view name, Timestamp timestamp, double value,
                            const WatchtrelClientTypes::StandardUnit& unit,
                            const WatchtrelClientTypes::Dimensions& dimensions);

protected:
    void runInstrumented(const std::function<void()>& operation, std::string_view functionName,
                         const WatchtrelClientTypes::Dimensions& dimensions) override;

private:
    WatchtrelClientTypes::Dimensions mergedDimensions(std::string_view name,
                                                      const WatchtrelClientTypes::Dimensions& dimensions) const;
    void emitOutcome(std::string_view name, bool succeeded, const WatchtrelClientTypes::Dimensions& dimensions);

    LoggerPtr logger;
    mutable std::mutex fCollaboratorsMutex;
    std::shared_ptr<ICommonDimensionProvider> fCommonDimensionsProvider;
    std::shared_ptr<IMetricPublisher> fMetricPublisher;
};

} // namespace skyloom
