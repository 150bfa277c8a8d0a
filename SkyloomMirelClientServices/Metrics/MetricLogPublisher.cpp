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
    // Never destroyed: the metric queue's thread may still publish while the process's exit handlers run.
    static const std::string& file = *new std::string(logging_detail::sourceFile(SKYLOOM_MODULE, __FILE__));
    if (metricLogger) {
        metricLogger->log(LogLevel::Info, line, file, __func__, __LINE__);
    }
}

} // namespace skyloom
