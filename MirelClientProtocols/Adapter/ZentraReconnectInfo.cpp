/*
 * Turns the server's extension text into three typed fields. extract() parses the text, narrows it
 * to the reconnectInfo object and passes each key it finds to a reader, which maps an unexpected
 * JSON type to a neutral value. Fields persist between calls, so a later text is merged over an
 * earlier one.
 */
#include "Adapter/ZentraReconnectInfo.h"

#include "Utilities/StringExtensions.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace skyloom {

namespace {

bool readEnabled(const nlohmann::json& value) {
    return value.is_boolean() && value.get<bool>();
}

// The parser stores non-negative integers as unsigned, so 30 takes the first branch and -5 the
// last line. 9223372036854775808 is one above the signed maximum and gives 0 instead of wrapping
// to a negative number; 1.5 is no integer and gives 0 too.
std::int64_t readTimeout(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        return number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? static_cast<std::int64_t>(number)
                   : 0;
    }
    return value.is_number_integer() ? value.get<std::int64_t>() : 0;
}

std::string readToken(const nlohmann::json& value) {
    return value.is_string() ? value.get<std::string>() : std::string();
}

} // namespace

void ZentraReconnectInfo::extract(const LoggerPtr& logger, const std::string& serverExtensionString) {
    if (isBlank(serverExtensionString)) {
        LOG_DEBUG(logger, "Server extension data is empty and cannot be used to extract reconnect Info");
    }
    // The false turns exceptions off: malformed text comes back as a discarded value, which the
    // next check catches.
    const auto extension = nlohmann::json::parse(serverExtensionString, nullptr, false);
    if (extension.is_discarded() || !extension.is_object()) {
        LOG_WARNING(logger, "serverExtension data could not be deserialized");
        return;
    }
    const auto found = extension.find("reconnectInfo");
    if (found == extension.end()) {
        LOG_DEBUG(logger, "serverExtension data does not have reconnectInfo");
        return;
    }
    if (!found->is_object()) {
        LOG_WARNING(logger, "reconnectInfo could not be converted to dictionary");
        return;
    }
    if (const auto value = found->find("reconnectEnabled"); value != found->end()) {
        reconnectEnabled = readEnabled(*value);
    }
    if (const auto value = found->find("reconnectTimeout"); value != found->end()) {
        reconnectTimeout = readTimeout(*value);
    }
    if (const auto value = found->find("reconnectToken"); value != found->end()) {
        reconnectToken = readToken(*value);
    }
    LOG_INFO(logger, "ReconnectInfo extracted from server extension data (enabled: {}, timeOut: {})",
             reconnectEnabled ? "true" : "false", reconnectTimeout);
}

} // namespace skyloom
