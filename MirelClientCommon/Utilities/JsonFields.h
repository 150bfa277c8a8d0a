#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

// Strict reading and writing of model fields. nlohmann::json converts between
// JSON types on its own (a number into a Boolean's place, 1.5 into an integer,
// -1 into an unsigned); models must instead fail on a value of the wrong type.
namespace skyloom::json {

using Json = nlohmann::json;

class JsonTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void throwTypeMismatch(const std::string& path, const char* expected, const Json& found);
[[noreturn]] void throwMissingKey(const std::string& key);

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type {};
template <class T> struct IsStringMap : std::false_type {};
template <class T> struct IsStringMap<std::map<std::string, T>> : std::true_type {};

// Reads a value of exactly T's JSON type; `path` names it in the error.
template <class T> T strictGet(const Json& value, const std::string& path) {
    if constexpr (std::is_same_v<T, Json>) {
        return value;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean()) {
            throwTypeMismatch(path, "a Boolean", value);
        }
        return value.get<bool>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!value.is_string()) {
            throwTypeMismatch(path, "a string", value);
        }
        return value.get<std::string>();
    } else if constexpr (std::is_integral_v<T>) {
        if (value.is_number_unsigned()) {
            const auto number = value.get<std::uint64_t>();
            if (number > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
                throwTypeMismatch(path, "an integer in range", value);
            }
            return static_cast<T>(number);
        }
        if (value.is_number_integer()) {
            const auto number = value.get<std::int64_t>();
            if constexpr (std::is_unsigned_v<T>) {
                if (number < 0) {
                    throwTypeMismatch(path, "an unsigned integer", value);
                }
            }
            if (number < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                (number > 0 && static_cast<std::uint64_t>(number) > std::numeric_limits<T>::max())) {
                throwTypeMismatch(path, "an integer in range", value);
            }
            return static_cast<T>(number);
        }
        if (value.is_number_float()) {
            const auto number = value.get<double>();
            // T's maximum is one less than a power of two, which as a double
            // rounds up to that power: the bound must exclude it.
            const auto end = std::ldexp(1.0, std::numeric_limits<T>::digits);
            if (std::trunc(number) == number && number >= static_cast<double>(std::numeric_limits<T>::min()) &&
                number < end) {
                return static_cast<T>(number);
            }
        }
        throwTypeMismatch(path, "an integer", value);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!value.is_number()) {
            throwTypeMismatch(path, "a number", value);
        }
        return value.get<T>();
    } else if constexpr (IsOptional<T>::value) {
        if (value.is_null()) {
            return std::nullopt;
        }
        return strictGet<typename T::value_type>(value, path);
    } else if constexpr (IsVector<T>::value) {
        if (!value.is_array()) {
            throwTypeMismatch(path, "an array", value);
        }
        T result;
        result.reserve(value.size());
        for (std::size_t index = 0; index < value.size(); ++index) {
            result.push_back(strictGet<typename T::value_type>(value[index], path + "[" + std::to_string(index) + "]"));
        }
        return result;
    } else if constexpr (IsStringMap<T>::value) {
        if (!value.is_object()) {
            throwTypeMismatch(path, "an object", value);
        }
        T result;
        for (const auto& [key, element] : value.items()) {
            result.emplace(key, strictGet<typename T::mapped_type>(element, path + "." + key));
        }
        return result;
    } else {
        // A model or enum with its own from_json, which is strict itself.
        if (!value.is_object() && !value.is_string() && !value.is_number()) {
            throwTypeMismatch(path, "an object", value);
        }
        return value.get<T>();
    }
}

// The same for a tree the caller hands over: a JSON value is moved out of it
// rather than copied, which would recurse once per level of the tree.
template <class T> T strictGet(Json&& value, const std::string& path) {
    if constexpr (std::is_same_v<T, Json>) {
        return std::move(value);
    } else if constexpr (std::is_same_v<T, std::optional<Json>>) {
        if (value.is_null()) {
            return std::nullopt;
        }
        return std::move(value);
    } else {
        return strictGet<T>(static_cast<const Json&>(value), path);
    }
}

// A key that is missing or null leaves the field absent.
template <class T> void readOptional(const Json& object, const char* key, std::optional<T>& field) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        field.reset();
        return;
    }
    field = strictGet<T>(*found, key);
}

// A key that the model requires: missing or null fails.
template <class T> void readRequired(const Json& object, const char* key, T& field) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        throwMissingKey(key);
    }
    field = strictGet<T>(*found, key);
}

// An absent field writes no key.
template <class T> void writeOptional(Json& object, const char* key, const std::optional<T>& field) {
    if (field) {
        object[key] = *field;
    }
}

// Fails unless the value is a JSON object, the shape of every model.
void requireObject(const Json& value, const char* model);

} // namespace skyloom::json
