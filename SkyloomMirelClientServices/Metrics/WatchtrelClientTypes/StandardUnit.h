#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace skyloom::WatchtrelClientTypes {

// The unit of a metric's value: one of the named units, or any other text
// carried verbatim (`sdkUnknown`). Units compare and hash by their text.
class StandardUnit {
public:
    enum class Case {
        bits,
        bitsSecond,
        bytes,
        bytesSecond,
        count,
        countSecond,
        gigabits,
        gigabitsSecond,
        gigabytes,
        gigabytesSecond,
        kilobits,
        kilobitsSecond,
        kilobytes,
        kilobytesSecond,
        megabits,
        megabitsSecond,
        megabytes,
        megabytesSecond,
        microseconds,
        milliseconds,
        none,
        percent,
        seconds,
        terabits,
        terabitsSecond,
        terabytes,
        terabytesSecond,
        sdkUnknown
    };

    // A named unit; `Case::sdkUnknown` carries the empty text.
    StandardUnit(Case unitCase);
    static StandardUnit sdkUnknown(std::string text);
    // Never fails: a text that names no unit gives `sdkUnknown` with that text.
    static StandardUnit fromRawValue(const std::string& rawValue);
    // The named units in order, then `sdkUnknown` with the empty text.
    static const std::vector<StandardUnit>& allCases();

    Case unitCase() const { return fCase; }
    const std::string& rawValue() const { return fRawValue; }

    bool operator==(const StandardUnit& other) const { return fRawValue == other.fRawValue; }

private:
    StandardUnit(Case unitCase, std::string rawValue);

    Case fCase;
    std::string fRawValue;
};

} // namespace skyloom::WatchtrelClientTypes

// A unit is read from and written as its raw text; it has no default value, so
// it is made straight from the JSON.
template <> struct nlohmann::adl_serializer<skyloom::WatchtrelClientTypes::StandardUnit> {
    static skyloom::WatchtrelClientTypes::StandardUnit from_json(const nlohmann::json& json);
    static void to_json(nlohmann::json& json, const skyloom::WatchtrelClientTypes::StandardUnit& unit);
};

template <> struct std::hash<skyloom::WatchtrelClientTypes::StandardUnit> {
    std::size_t operator()(const skyloom::WatchtrelClientTypes::StandardUnit& unit) const noexcept {
        return std::hash<std::string>()(unit.rawValue());
    }
};
