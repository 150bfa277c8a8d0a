/*
 * Writes a datum as one line of compact JSON by appending its pieces to the caller's string, and
 * can check a datum's numbers without writing. append puts a Writer over the string and lets write
 * walk the datum's fields through it. A number that is not finite stops the walk with an
 * exception, while text that is not UTF-8 only sets a flag that append reads at the end. In both
 * cases the string is cut back to its earlier length.
 */
#include "Metrics/MetricDatumLine.h"

#include "Metrics/TimestampFormatter.h"
#include "Utilities/JsonSerializationError.h"
#include "Utilities/JsonUtility.h"
#include "Utilities/StringExtensions.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace skyloom {

namespace {

using namespace WatchtrelClientTypes;

// Appends JSON pieces to a string it borrows, which must outlive it. One flag, not a stack,
// decides whether a key needs a comma before it, so objects must be opened and closed in strict
// nesting.
class Writer {
public:
    explicit Writer(std::string& line) : fLine(line) {}

    bool utf8() const { return fUtf8; }

    // Copies text in runs: `plain` is the start of the bytes not yet written, and only a byte that
    // needs escaping flushes them. For a/b the slash at index 1 flushes "a", moves `plain` to 2
    // and writes \/, and the append after the loop adds "b".
    void text(std::string_view text) {
        static constexpr char kHex[] = "0123456789abcdef";
        fLine += '"';
        bool ascii = true;
        std::size_t plain = 0;
        for (std::size_t index = 0; index < text.size(); ++index) {
            const auto byte = static_cast<unsigned char>(text[index]);
            if (byte >= 0x80) {
                // Bytes of multi-byte characters stay in the run unescaped. Their validity is
                // checked once, after the loop, so plain ASCII text skips that check.
                ascii = false;
                continue;
            }
            if (byte >= 0x20 && byte != '"' && byte != '\\' && byte != '/') {
                continue;
            }
            fLine.append(text.data() + plain, index - plain);
            plain = index + 1;
            fLine += '\\';
            switch (byte) {
            case '"':
            case '\\':
            case '/':
                fLine += static_cast<char>(byte);
                break;
            case '\b':
                fLine += 'b';
                break;
            case '\f':
                fLine += 'f';
                break;
            case '\n':
                fLine += 'n';
                break;
            case '\r':
                fLine += 'r';
                break;
            case '\t':
                fLine += 't';
                break;
            default:
                fLine += "u00";
                fLine += kHex[byte >> 4];
                fLine += kHex[byte & 0xF];
            }
        }
        fLine.append(text.data() + plain, text.size() - plain);
        fLine += '"';
        if (!ascii && !isValidUtf8(text)) {
            // Never set back to true, so one bad text marks the whole line; writing carries on
            // regardless.
            fUtf8 = false;
        }
    }

    void number(double value) {
        // JSON has no form for NaN or infinity, and the conversion below requires a finite value.
        // append catches this exception and reports it as JsonSerializationError.
        if (!std::isfinite(value)) {
            throw std::domain_error("a number that is not finite cannot be written as JSON");
        }
        // The JSON library's own shortest form, so the digits match what it writes.
        std::array<char, 64> buffer{};
        // The result is not null-terminated; the returned end pointer gives its length.
        const char* end = nlohmann::detail::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
        fLine.append(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    }

    void number(std::int64_t value) {
        // The longest 64-bit value, the minimum with its sign, takes 20 characters, so the
        // conversion cannot run out of room.
        std::array<char, 24> buffer{};
        const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
        fLine.append(buffer.data(), written.ptr);
    }

    void numbers(const std::vector<double>& values) {
        fLine += '[';
        for (std::size_t index = 0; index < values.size(); ++index) {
            if (index > 0) {
                fLine += ',';
            }
            number(values[index]);
        }
        fLine += ']';
    }

    // Writes the key of the next member of the open object.
    void key(std::string_view name) {
        if (!fFirst) {
            fLine += ',';
        }
        fFirst = false;
        fLine += '"';
        // Written without escaping, so a name must hold no quote, backslash or control character;
        // the literals passed in this file meet that.
        fLine += name;
        fLine += "\":";
    }

    void open() {
        fLine += '{';
        fFirst = true;
    }

    void close() {
        fLine += '}';
        // Cleared even after an empty object, because the enclosing object already has the member
        // that held this one. After "Unit":{} the next key therefore gets its comma.
        fFirst = false;
    }

    // An absent value leaves out the whole member rather than writing null; the type of T selects
    // the number overload.
    template <class T> void optionalNumber(std::string_view name, const std::optional<T>& value) {
        if (value) {
            key(name);
            number(*value);
        }
    }

    void optionalNumbers(std::string_view name, const std::optional<std::vector<double>>& values) {
        if (values) {
            key(name);
            numbers(*values);
        }
    }

    void optionalText(std::string_view name, const std::optional<std::string>& value) {
        if (value) {
            key(name);
            text(*value);
        }
    }

    void dimensions(const Dimensions& dimensions) {
        fLine += '[';
        for (std::size_t index = 0; index < dimensions.size(); ++index) {
            // Commas between array elements are placed here, since the writer's flag only tracks
            // object members. An empty list gives [].
            if (index > 0) {
                fLine += ',';
            }
            open();
            optionalText("Name", dimensions[index].name);
            optionalText("Value", dimensions[index].value);
            close();
        }
        fLine += ']';
    }

    void statistics(const StatisticSet& set) {
        open();
        optionalNumber("Maximum", set.maximum);
        optionalNumber("Minimum", set.minimum);
        optionalNumber("SampleCount", set.sampleCount);
        optionalNumber("Sum", set.sum);
        close();
    }

    void unit(const Unit& unit) {
        open();
        if (unit.value) {
            key("Value");
            text(unit.value->rawValue());
        }
        close();
    }

private:
    std::string& fLine;
    bool fFirst = true;
    bool fUtf8 = true;
};

void write(const MetricDatum& datum, Writer& out) {
    // Keys in byte order, as the JSON library keeps an object's members.
    out.open();
    out.optionalNumbers("Counts", datum.counts);
    if (datum.dimensions) {
        out.key("Dimensions");
        out.dimensions(*datum.dimensions);
    }
    out.optionalText("MetricName", datum.metricName);
    if (datum.statisticValues) {
        out.key("StatisticValues");
        out.statistics(*datum.statisticValues);
    }
    out.optionalNumber("StorageResolution", datum.storageResolution);
    if (datum.timestamp) {
        out.key("Timestamp");
        out.text(TimestampFormatter(TimestampFormat::dateTime).string(*datum.timestamp));
    }
    if (datum.unit) {
        out.key("Unit");
        out.unit(*datum.unit);
    }
    // "Value" comes before "Values" because a shorter text sorts ahead of a longer one that starts
    // with it.
    out.optionalNumber("Value", datum.value);
    out.optionalNumbers("Values", datum.values);
    out.close();
}

// Absent values pass because the writer leaves them out, and an empty list passes too.
bool metricNumbersFinite(const std::optional<std::vector<double>>& values) {
    return !values || std::all_of(values->begin(), values->end(), [](double value) { return std::isfinite(value); });
}

bool metricNumberFinite(const std::optional<double>& value) {
    return !value || std::isfinite(*value);
}

} // namespace

// Has to cover the same floating-point fields that write emits: one added there needs a check here
// as well, or a datum could pass and still fail when it is written.
void MetricDatumLine::requireWritable(const MetricDatum& datum) {
    const auto& statistics = datum.statisticValues;
    const bool finite =
        metricNumbersFinite(datum.counts) && metricNumbersFinite(datum.values) && metricNumberFinite(datum.value) &&
        (!statistics || (metricNumberFinite(statistics->maximum) && metricNumberFinite(statistics->minimum) &&
                         metricNumberFinite(statistics->sampleCount) && metricNumberFinite(statistics->sum)));
    if (!finite) {
        throw JsonSerializationError::encodeFailed(json_detail::printedDescription(datum));
    }
}

bool MetricDatumLine::append(const MetricDatum& datum, std::string& line) {
    // The string may already hold earlier text, so a rollback returns to this length and not to
    // empty.
    const auto start = line.size();
    Writer writer(line);
    try {
        write(datum, writer);
    } catch (const std::exception&) {
        line.resize(start);
        throw JsonSerializationError::encodeFailed(json_detail::printedDescription(datum));
    }
    // Read only after the whole datum has been written. A datum with both bad text and a number
    // that is not finite therefore ends in the exception, not in false.
    if (!writer.utf8()) {
        line.resize(start);
        return false;
    }
    return true;
}

} // namespace skyloom
