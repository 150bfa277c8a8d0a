#pragma once

#include "Metrics/WatchtrelClientTypes/MetricDatum.h"

#include <string>

namespace skyloom {

// The metrics log's line of a datum, written straight into one buffer: the
// same bytes as the datum's compact JSON (keys in order, slashes escaped as
// \/), without building a JSON value first. Any thread.
class MetricDatumLine {
public:
    // Appends the datum's line to `line`. Returns false, with `line` as it
    // was, when a text is not UTF-8; a number that is not finite fails with
    // JsonSerializationError, as encoding the datum does.
    static bool append(const WatchtrelClientTypes::MetricDatum& datum, std::string& line);
    // Fails exactly as `append` would for a number that is not finite, without
    // writing anything: a datum that passes can be written later, elsewhere.
    static void requireWritable(const WatchtrelClientTypes::MetricDatum& datum);
};

} // namespace skyloom
