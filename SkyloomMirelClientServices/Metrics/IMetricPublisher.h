#pragma once

#include "Metrics/WatchtrelClientTypes/MetricDatum.h"

namespace skyloom {

// Where finished metric datums go.
class IMetricPublisher {
public:
    virtual ~IMetricPublisher() = default;

    // Fails with JsonSerializationError (EncodeFailed) when the datum cannot
    // be written as JSON.
    virtual void publish(const WatchtrelClientTypes::MetricDatum& metric) = 0;
};

} // namespace skyloom
