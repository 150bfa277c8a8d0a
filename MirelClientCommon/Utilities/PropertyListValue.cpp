/*
 * Turns a JSON tree into pugixml elements and back, recursing once per level. For writing, append
 * hands containers to helpers that call it again for each child; for reading, readValue does the
 * same with readDict and readArray, passing down the depth that NestingLimit checks. writeDocument
 * and readDocument put the root element and the UTF-8 text around that. A failure anywhere in the
 * tree throws, so callers get a whole result or none.
 */
#include "Utilities/PropertyListValue.h"

#include "Utilities/NestingLimit.h"
#include "Utilities/StringExtensions.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

namespace skyloom {

namespace {

// XML 1.0 has no way to carry these control characters, not even escaped.
void requireXmlText(const std::string& text) {
    for (const auto character : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass for a control
        // character without this cast.
        const auto byte = static_cast<unsigned char>(character);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
            throw std::invalid_argument("a text holds a control character that XML cannot carry");
        }
    }
}

void appendText(pugi::xml_node parent, const char* name, const std::string& text) {
    // This also refuses a zero byte, at which c_str() would cut the text short.
    requireXmlText(text);
    parent.append_child(name).text().set(text.c_str());
}

void appendObject(pugi::xml_node parent, const nlohmann::json& object) {
    auto dict = parent.append_child("dict");
    for (const auto& [key, value] : object.items()) {
        // The key must directly precede its value, since readDict pairs neighbours: {"a":1}
        // becomes <key>a</key><integer>1</integer>.
        appendText(dict, "key", key);
        PropertyListValue::append(dict, value);
    }
}

void appendArray(pugi::xml_node parent, const nlohmann::json& array) {
    // The element is added even for an empty array, which therefore reads back as empty and not as
    // missing.
    auto node = parent.append_child("array");
    for (const auto& element : array) {
        PropertyListValue::append(node, element);
    }
}

std::string elementText(const pugi::xml_node& element, bool trimText) {
    const std::string text = element.text().get();
    return trimText ? trimmed(text) : text;
}

template <class Number> bool parseWhole(const std::string& text, Number& number) {
    const auto* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, number);
    // The number must use up the text: "12a" stops at "a" and is refused, as are "+5", an empty
    // text and a value out of range.
    return error == std::errc() && last == end && !text.empty();
}

nlohmann::json readInteger(const pugi::xml_node& element, bool trimText) {
    const auto text = elementText(element, trimText);
    std::int64_t signedNumber = 0;
    // Signed comes first, so negative numbers work; 9223372036854775808 is one too large for it
    // and falls through to unsigned, and 18446744073709551616 fits neither and throws.
    if (parseWhole(text, signedNumber)) {
        return signedNumber;
    }
    std::uint64_t unsignedNumber = 0;
    if (parseWhole(text, unsignedNumber)) {
        return unsignedNumber;
    }
    throw std::invalid_argument("\"" + text + "\" is not an integer");
}

nlohmann::json readReal(const pugi::xml_node& element, bool trimText) {
    const auto text = elementText(element, trimText);
    double number = 0;
    // from_chars also accepts "inf" and "nan", which JSON numbers cannot express, hence the second
    // test.
    if (!parseWhole(text, number) || !std::isfinite(number)) {
        throw std::invalid_argument("\"" + text + "\" is not a finite number");
    }
    return number;
}

nlohmann::json readValue(const pugi::xml_node& element, bool trimText, int depth);

nlohmann::json readDict(const pugi::xml_node& element, bool trimText, int depth) {
    auto object = nlohmann::json::object();
    // Each round consumes two siblings: child moves on to the value at the end, and the loop's own
    // step then reaches the next <key>.
    for (auto child = element.first_child(); child; child = child.next_sibling()) {
        if (std::string_view(child.name()) != "key") {
            throw std::invalid_argument("a <dict> entry does not start with <key>");
        }
        const auto value = child.next_sibling();
        if (!value) {
            throw std::invalid_argument("the <key> " + std::string(child.text().get()) + " has no value");
        }
        // A repeated key keeps its last value. With trimText, keys that differ only in outer white
        // space count as repeated.
        object[elementText(child, trimText)] = readValue(value, trimText, depth + 1);
        child = value;
    }
    return object;
}

nlohmann::json readArray(const pugi::xml_node& element, bool trimText, int depth) {
    auto array = nlohmann::json::array();
    for (auto child = element.first_child(); child; child = child.next_sibling()) {
        array.push_back(readValue(child, trimText, depth + 1));
    }
    return array;
}

// `depth` counts the containers down to this element, itself included.
nlohmann::json readValue(const pugi::xml_node& element, bool trimText, int depth) {
    const std::string_view name = element.name();
    if (name == "dict") {
        // Checked before descending, so the 513th nested container throws instead of recursing
        // further. Plain values are not checked: a <string> inside the 512th container is
        // accepted.
        NestingLimit::check(depth);
        return readDict(element, trimText, depth);
    }
    if (name == "array") {
        NestingLimit::check(depth);
        return readArray(element, trimText, depth);
    }
    if (name == "string") {
        return elementText(element, trimText);
    }
    if (name == "integer") {
        return readInteger(element, trimText);
    }
    if (name == "real") {
        return readReal(element, trimText);
    }
    // The element's name alone decides; its content is not looked at.
    if (name == "true" || name == "false") {
        return name == "true";
    }
    throw std::invalid_argument("<" + std::string(name) + "> is not a supported property-list element");
}

} // namespace

void PropertyListValue::append(pugi::xml_node parent, const nlohmann::json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::object:
        return appendObject(parent, value);
    case nlohmann::json::value_t::array:
        return appendArray(parent, value);
    case nlohmann::json::value_t::string:
        return appendText(parent, "string", value.get_ref<const std::string&>());
    case nlohmann::json::value_t::boolean:
        parent.append_child(value.get<bool>() ? "true" : "false");
        return;
    case nlohmann::json::value_t::number_integer:
        return appendText(parent, "integer", std::to_string(value.get<std::int64_t>()));
    case nlohmann::json::value_t::number_unsigned:
        // Kept apart from the signed case because 18446744073709551615 would come out as -1
        // through std::int64_t.
        return appendText(parent, "integer", std::to_string(value.get<std::uint64_t>()));
    case nlohmann::json::value_t::number_float:
        if (!std::isfinite(value.get<double>())) {
            throw std::invalid_argument("a number that is not finite has no property-list form");
        }
        // The default format gives the shortest digits that read back as the same double, 0.1 as
        // "0.1". The <real> tag keeps a whole number such as 2.0 a floating-point value on
        // reading.
        return appendText(parent, "real", fmt::format("{}", value.get<double>()));
    // Null ends here, so a single null anywhere in the tree fails the whole write.
    default:
        throw std::invalid_argument(std::string("a ") + value.type_name() + " has no property-list form");
    }
}

nlohmann::json PropertyListValue::read(const pugi::xml_node& element, bool trimText) {
    // The element itself is level 1 if it is a container, as NestingLimit::check counts.
    return readValue(element, trimText, 1);
}

std::string PropertyListValue::writeDocument(const nlohmann::json& value, const char* rootName,
                                             const std::vector<std::pair<const char*, const char*>>& rootAttributes) {
    pugi::xml_document document;
    // Nodes are saved in the order they are appended, and XML wants the declaration before the
    // root.
    auto declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    auto root = document.append_child(rootName);
    for (const auto& [name, text] : rootAttributes) {
        root.append_attribute(name) = text;
    }
    append(root, value);
    std::ostringstream out;
    document.save(out, "\t", pugi::format_indent, pugi::encoding_utf8);
    return out.str();
}

nlohmann::json PropertyListValue::readDocument(std::string_view bytes, const char* rootName, bool trimText) {
    pugi::xml_document document;
    // The encoding is fixed to UTF-8, whatever the declaration names. The default flags drop
    // comments, so they cannot come between a key and its value.
    const auto result = document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        throw std::invalid_argument(std::string("the XML does not parse: ") + result.description());
    }
    const auto root = document.document_element();
    if (std::string_view(root.name()) != rootName) {
        throw std::invalid_argument("the root element is <" + std::string(root.name()) + ">, not <" + rootName + ">");
    }
    const auto value = root.first_child();
    if (!value) {
        return nullptr;
    }
    // Refused instead of ignoring the rest: <plist><true/><false/></plist> throws.
    if (value.next_sibling()) {
        throw std::invalid_argument("<" + std::string(rootName) + "> holds more than one value");
    }
    return read(value, trimText);
}

} // namespace skyloom
