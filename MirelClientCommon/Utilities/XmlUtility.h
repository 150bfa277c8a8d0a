#pragma once

#include "Utilities/JsonUtility.h"
#include "Utilities/StringExtensions.h"
#include "Utilities/XmlSerializationError.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace skyloom {

// Values as XML documents with the root element "Container", which holds the
// value's property-list form (see PropertyListValue); a value goes to XML
// through its JSON form. On reading, white space around texts is dropped.
// Stateless: any thread.
class XmlUtility {
public:
    static const XmlUtility& shared();

    // The XML bytes of the value.
    template <class T> std::string encode(const T& value) const {
        try {
            return encodeTree(nlohmann::json(value));
        } catch (const std::exception&) {
            throw XmlSerializationError::encodeFailed(json_detail::printedDescription(value));
        }
    }

    // The XML text of the value; empty when the bytes are not valid UTF-8.
    template <class T> std::string encodeToString(const T& value) const {
        auto bytes = encode(value);
        return isValidUtf8(bytes) ? bytes : std::string();
    }

    template <class T> T decode(const std::string& bytes) const {
        try {
            return json::strictGet<T>(decodeTree(bytes), "");
        } catch (const std::exception& error) {
            throw XmlSerializationError::decodeFailed(error.what());
        }
    }

    template <class T> T decodeFromString(const std::string& text) const { return decode<T>(text); }

    // An empty "Container" gives no value; a file that cannot be read fails
    // with std::filesystem::filesystem_error.
    template <class T> std::optional<T> decodeFromFile(const std::filesystem::path& path) const {
        return decode<std::optional<T>>(json_detail::readWholeFile(path));
    }

private:
    static std::string encodeTree(const nlohmann::json& tree);
    // Null for an empty "Container".
    static nlohmann::json decodeTree(const std::string& bytes);
};

} // namespace skyloom
