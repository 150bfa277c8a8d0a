#include "Metrics/MetricLogPublisher.h"

#include "Utilities/JsonUtility.h"

namespace skyloom {

MetricLogPublisher::MetricLogPublisher() : metricLogger(LogManager::logger("metrics")) {}

void MetricLogPublisher::publish(const WatchtrelClientTypes::MetricDatum& metric) {
    const auto line = JsonUtility::shared().encodeToString(metric);
    LOG_INFO(metricLogger, "{}", line);
}

} // namespace skyloom
