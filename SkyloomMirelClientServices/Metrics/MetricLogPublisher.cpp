#include "Metrics/MetricLogPublisher.h"

#include "Metrics/MetricDatumLine.h"

namespace skyloom {

MetricLogPublisher::MetricLogPublisher() : metricLogger(LogManager::logger("metrics")) {}

void MetricLogPublisher::publish(const WatchtrelClientTypes::MetricDatum& metric) {
    // Written once into a buffer this thread keeps, and handed to the logger
    // as it stands: a datum costs no allocation once the buffer has grown.
    thread_local std::string line;
    line.clear();
    MetricDatumLine::append(metric, line);
    static const std::string file = logging_detail::sourceFile(SKYLOOM_MODULE, __FILE__);
    if (metricLogger) {
        metricLogger->log(LogLevel::Info, line, file, __func__, __LINE__);
    }
}

} // namespace skyloom
