#pragma once

#include "Utilities/JsonUtility.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace skyloom {

// A value of any JSON-encodable type, borrowed for the length of one call.
class AnyEncodable {
public:
    template <class T>
    AnyEncodable(const T& value) // NOLINT(google-explicit-constructor): stands in for the value
        : fToJson([&value] { return nlohmann::json(value); }),
          fDescription([&value] { return json_detail::printedDescription(value); }) {}

    nlohmann::json toJson() const { return fToJson(); }
    std::string description() const { return fDescription(); }

    // A hidden friend, so that only an AnyEncodable itself converts this way and
    // a type without its own to_json still fails to compile.
    friend void to_json(nlohmann::json& json, const AnyEncodable& value) { json = value.toJson(); }

private:
    std::function<nlohmann::json()> fToJson;
    std::function<std::string()> fDescription;
};

// Where a decoded value of any decodable type goes, for the length of one call.
class AnyDecodable {
public:
    template <class T>
    explicit AnyDecodable(T& target)
        : fAssign([&target](const nlohmann::json& value) { target = json::strictGet<T>(value, ""); }) {}

    void assign(const nlohmann::json& value) const { fAssign(value); }

private:
    std::function<void(const nlohmann::json&)> fAssign;
};

// JSON encoding and decoding of models for every subsystem. Failures are
// JsonSerializationError values.
class IJsonConverterService {
public:
    virtual ~IJsonConverterService() = default;

    // The JSON text; empty when the bytes are not valid UTF-8.
    virtual std::string encodeToString(const AnyEncodable& value) const = 0;
    // The JSON bytes.
    virtual std::string encode(const AnyEncodable& value) const = 0;
    // Decodes the bytes into the target.
    virtual void decodeInto(const std::string& bytes, const AnyDecodable& target) const = 0;

    template <class T> T decodeFromString(const std::string& text) const { return decode<T>(text); }

    template <class T> T decode(const std::string& bytes) const {
        // Value-initialised, not aggregate-initialised: a model's base may
        // have a protected destructor, which `T value{}` would need to reach.
        T value = T();
        decodeInto(bytes, AnyDecodable(value));
        return value;
    }
};

} // namespace skyloom
