#pragma once

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skyloom {

// A JSON value tree as property-list elements and back: objects are <dict>
// with <key> before each value, arrays <array>, texts <string>, whole numbers
// <integer>, other numbers <real>, Booleans <true/> and <false/>. This is how
// models, which already have their JSON form, are written as property lists
// and XML. Failures are std::invalid_argument.
class PropertyListValue {
public:
    // A null or a number that is not finite has no property-list form.
    static void append(pugi::xml_node parent, const nlohmann::json& value);
    // `trimText` drops white space around texts and numbers.
    static nlohmann::json read(const pugi::xml_node& element, bool trimText);

    // A UTF-8 document whose root element of that name holds the value.
    static std::string writeDocument(const nlohmann::json& value, const char* rootName,
                                     const std::vector<std::pair<const char*, const char*>>& rootAttributes = {});
    // The value that the root element of that name holds; null when it holds none.
    static nlohmann::json readDocument(std::string_view bytes, const char* rootName, bool trimText);
};

} // namespace skyloom
