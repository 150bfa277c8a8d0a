/*
 * Names each timestamp format for error messages, with "unknown" for a value outside the enum.
 */
#include "Metrics/TimestampFormat.h"

namespace skyloom {

std::string_view timestampFormatName(TimestampFormat format) {
    switch (format) {
    case TimestampFormat::epochSeconds:
        return "epochSeconds";
    case TimestampFormat::dateTime:
        return "dateTime";
    case TimestampFormat::httpDate:
        return "httpDate";
    }
    return "unknown";
}

} // namespace skyloom
