/*
 * Builds the messages for the strict field readers and throws them as JsonTypeError, with the path
 * or key that failed.
 */
#include "Utilities/JsonFields.h"

namespace skyloom::json {

namespace {
const char* typeName(const Json& value) {
    return value.type_name();
}
} // namespace

void throwTypeMismatch(const std::string& path, const char* expected, const Json& found) {
    throw JsonTypeError("The data couldn't be read because it isn't in the correct format: expected " +
                        std::string(expected) + " at \"" + path + "\" but found " + typeName(found) + ".");
}

void throwMissingKey(const std::string& key) {
    throw JsonTypeError("The data couldn't be read because it is missing: no value for key \"" + key + "\".");
}

// The model's name stands in for the path: an array given for "Order" reads expected an object at
// "Order" but found array.
void requireObject(const Json& value, const char* model) {
    if (!value.is_object()) {
        throwTypeMismatch(model, "an object", value);
    }
}

} // namespace skyloom::json
