#pragma once

#include "Logging/LogManager.h"
#include "Metrics/IMetricPublisher.h"

namespace skyloom {

// Writes each datum as one line of compact JSON into the "metrics" log, at
// info level. Holds only its logger, so any thread may publish.
class MetricLogPublisher : public IMetricPublisher {
public:
    MetricLogPublisher();

    void publish(const WatchtrelClientTypes::MetricDatum& metric) override;

private:
    LoggerPtr metricLogger;
};

} // namespace skyloom
