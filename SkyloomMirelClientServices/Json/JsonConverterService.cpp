#include "Json/JsonConverterService.h"

namespace skyloom {

JsonConverterService::JsonConverterService()
    : logger(LogManager::defaultLogger()), jsonUtility(JsonUtility::shared()) {}

std::string JsonConverterService::encode(const AnyEncodable& value) const {
    try {
        return json_detail::dumpStrict(value.toJson());
    } catch (const std::exception&) {
        throw JsonSerializationError::encodeFailed(value.description());
    }
}

std::string JsonConverterService::encodeToString(const AnyEncodable& value) const {
    auto bytes = encode(value);
    return json_detail::isValidUtf8(bytes) ? bytes : std::string();
}

void JsonConverterService::decodeInto(const std::string& bytes, const AnyDecodable& target) const {
    try {
        target.assign(jsonUtility.decode<nlohmann::json>(bytes));
    } catch (const JsonSerializationError&) {
        throw;
    } catch (const std::exception& error) {
        throw JsonSerializationError::decodeFailed(error.what());
    }
}

} // namespace skyloom
