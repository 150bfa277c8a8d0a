#pragma once

#include "Utilities/JsonFields.h"
#include "Utilities/JsonSerializationError.h"
#include "Utilities/NestingLimit.h"
#include "Utilities/StringExtensions.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace skyloom {

namespace json_detail {
template <class T>
concept Describable = requires(const T& value) {
    { value.description() } -> std::convertible_to<std::string>;
};

// The type's name as the source spells it, namespaces included.
std::string readableTypeName(const std::type_info& type);

// The text a value shows when printed: a model's own description, else the
// name of its type.
template <class T> std::string printedDescription(const T& value) {
    if constexpr (Describable<T>) {
        return value.description();
    } else {
        return readableTypeName(typeid(T));
    }
}

// What dumpStrict throws for a text that is not UTF-8.
class NotUtf8Error : public std::runtime_error {
public:
    NotUtf8Error() : std::runtime_error("a text is not valid UTF-8") {}
};

// Compact text; fails on a number that is not finite or (with NotUtf8Error)
// a text that is not UTF-8.
std::string dumpStrict(const nlohmann::json& value);
std::string readWholeFile(const std::filesystem::path& path);
} // namespace json_detail

// The one place where models become JSON and back. Stateless: any thread.
class JsonUtility {
public:
    static const JsonUtility& shared();

    // The JSON bytes of the value.
    template <class T> std::string encode(const T& value) const {
        try {
            const nlohmann::json encoded = value;
            return json_detail::dumpStrict(encoded);
        } catch (const std::exception&) {
            throw JsonSerializationError::encodeFailed(json_detail::printedDescription(value));
        }
    }

    // The JSON text of the value; empty when it would not be valid UTF-8.
    template <class T> std::string encodeToString(const T& value) const {
        try {
            const nlohmann::json encoded = value;
            return json_detail::dumpStrict(encoded);
        } catch (const json_detail::NotUtf8Error&) {
            return {};
        } catch (const std::exception&) {
            throw JsonSerializationError::encodeFailed(json_detail::printedDescription(value));
        }
    }

    template <class T> T decode(const std::string& bytes) const {
        try {
            auto parsed = NestingLimit::parseJson(bytes);
            return json::strictGet<T>(std::move(parsed), "");
        } catch (const JsonSerializationError&) {
            throw;
        } catch (const std::exception& error) {
            throw JsonSerializationError::decodeFailed(error.what());
        }
    }

    template <class T> T decodeFromString(const std::string& text) const { return decode<T>(text); }

    // A file holding the JSON literal null gives no value; a file that cannot
    // be read fails with std::filesystem::filesystem_error.
    template <class T> std::optional<T> decodeFromFile(const std::filesystem::path& path) const {
        return decode<std::optional<T>>(json_detail::readWholeFile(path));
    }

    // A copy holding exactly what survives one trip through JSON.
    template <class T> T clone(const T& value) const { return decode<T>(encode(value)); }
};

// A model that hands out an independent copy of itself through JSON.
template <class T> class Clonable {
public:
    T clone() const { return JsonUtility::shared().clone(static_cast<const T&>(*this)); }

protected:
    ~Clonable() = default;
};

// The JSON text of a model for logs, or "<Type.description.failed!>".
template <class T> std::string describeAsJson(const T& value, const char* typeName) {
    try {
        return json_detail::dumpStrict(nlohmann::json(value));
    } catch (const std::exception&) {
        return std::string("<") + typeName + ".description.failed!>";
    }
}

} // namespace skyloom
