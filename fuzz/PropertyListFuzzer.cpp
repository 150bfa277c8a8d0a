// A property list or XML document from a file: read as a property list
// (selector even) or as the XML form of values (selector odd), then written
// back, which must succeed for whatever was read.
#include "FuzzInput.h"

#include "Utilities/PropertyListValue.h"
#include "Utilities/XmlUtility.h"

#include <cstdlib>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = skyloom::fuzz::FuzzInput::of(data, size);
    nlohmann::json value;
    try {
        if (input.selector % 2 == 0) {
            value = skyloom::PropertyListValue::readDocument(input.rest, "plist", false);
        } else {
            value = skyloom::XmlUtility::shared().decode<nlohmann::json>(input.rest);
        }
    } catch (const std::exception&) {
        return 0;
    }
    if (value.is_null()) {
        return 0;
    }
    try {
        const auto written = skyloom::PropertyListValue::writeDocument(value, "plist");
        if (skyloom::PropertyListValue::readDocument(written, "plist", false) != value) {
            std::abort();
        }
    } catch (const std::invalid_argument&) {
        // A text with a character XML cannot carry, read from a numeric reference.
    }
    return 0;
}
