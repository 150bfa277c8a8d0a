/*
 * Forwards encoding to the shared JsonUtility and decodes in two steps, from bytes to a JSON tree
 * and from there into the caller's typed target.
 */
#include "Json/JsonConverterService.h"

namespace skyloom {

JsonConverterService::JsonConverterService()
    : logger(LogManager::defaultLogger()), jsonUtility(JsonUtility::shared()) {}

std::string JsonConverterService::encode(const AnyEncodable& value) const {
    return jsonUtility.encode(value);
}

std::string JsonConverterService::encodeToString(const AnyEncodable& value) const {
    return jsonUtility.encodeToString(value);
}

void JsonConverterService::decodeInto(const std::string& bytes, const AnyDecodable& target) const {
    try {
        target.assign(jsonUtility.decode<nlohmann::json>(bytes));
    } catch (const JsonSerializationError&) {
        // Rethrown untouched, so an error already of the promised type keeps its details.
        throw;
    } catch (const std::exception& error) {
        // Other exceptions from parsing or model conversion become the promised type here.
        throw JsonSerializationError::decodeFailed(error.what());
    }
}

} // namespace skyloom
