/*
 * Ties each unit case to its raw text through one table indexed by the enum's value, and uses that
 * text as the unit's JSON form. A text outside the table becomes sdkUnknown and keeps its wording,
 * so it is written back unchanged.
 */
#include "Metrics/WatchtrelClientTypes/StandardUnit.h"

#include "Utilities/JsonFields.h"

#include <array>
#include <string_view>

namespace skyloom::WatchtrelClientTypes {

namespace {

// Raw texts in the order of `StandardUnit::Case`, `sdkUnknown` excluded.
constexpr std::array<std::string_view, 27> kRawValues = {"Bits",
                                                         "Bits/Second",
                                                         "Bytes",
                                                         "Bytes/Second",
                                                         "Count",
                                                         "Count/Second",
                                                         "Gigabits",
                                                         "Gigabits/Second",
                                                         "Gigabytes",
                                                         "Gigabytes/Second",
                                                         "Kilobits",
                                                         "Kilobits/Second",
                                                         "Kilobytes",
                                                         "Kilobytes/Second",
                                                         "Megabits",
                                                         "Megabits/Second",
                                                         "Megabytes",
                                                         "Megabytes/Second",
                                                         "Microseconds",
                                                         "Milliseconds",
                                                         "None",
                                                         "Percent",
                                                         "Seconds",
                                                         "Terabits",
                                                         "Terabits/Second",
                                                         "Terabytes",
                                                         "Terabytes/Second"};

// Fails the build when a case is added or removed without its text. It compares only the sizes, so
// a changed order has to be matched by hand.
static_assert(kRawValues.size() == static_cast<std::size_t>(StandardUnit::Case::sdkUnknown));

std::string rawValueOf(StandardUnit::Case unitCase) {
    // sdkUnknown has the value 27, one past the last table entry, so it must not reach the lookup
    // below.
    if (unitCase == StandardUnit::Case::sdkUnknown) {
        return {};
    }
    return std::string(kRawValues[static_cast<std::size_t>(unitCase)]);
}

} // namespace

StandardUnit::StandardUnit(Case unitCase) : fCase(unitCase), fRawValue(rawValueOf(unitCase)) {}

// Stores both parts as given, without checking that the text belongs to the case.
StandardUnit::StandardUnit(Case unitCase, std::string rawValue) : fCase(unitCase), fRawValue(std::move(rawValue)) {}

StandardUnit StandardUnit::sdkUnknown(std::string text) {
    return StandardUnit(Case::sdkUnknown, std::move(text));
}

StandardUnit StandardUnit::fromRawValue(const std::string& rawValue) {
    for (std::size_t index = 0; index < kRawValues.size(); ++index) {
        // The match is exact, including upper and lower case: "Count" is found at index 4 and
        // becomes that case, while "count" ends as sdkUnknown holding "count".
        if (kRawValues[index] == rawValue) {
            return StandardUnit(static_cast<Case>(index));
        }
    }
    return sdkUnknown(rawValue);
}

const std::vector<StandardUnit>& StandardUnit::allCases() {
    static const auto cases = [] {
        std::vector<StandardUnit> all;
        // The <= is deliberate: index 27 is sdkUnknown, so the list has 28 entries, the last one
        // with an empty raw text.
        for (std::size_t index = 0; index <= kRawValues.size(); ++index) {
            all.emplace_back(static_cast<Case>(index));
        }
        return all;
    }();
    return cases;
}

} // namespace skyloom::WatchtrelClientTypes

using skyloom::WatchtrelClientTypes::StandardUnit;

// Returns the unit instead of filling one passed in, so nlohmann needs no default-constructed
// StandardUnit. An unfamiliar unit text is not an error here.
StandardUnit nlohmann::adl_serializer<StandardUnit>::from_json(const nlohmann::json& json) {
    return StandardUnit::fromRawValue(skyloom::json::strictGet<std::string>(json, "StandardUnit"));
}

void nlohmann::adl_serializer<StandardUnit>::to_json(nlohmann::json& json, const StandardUnit& unit) {
    json = unit.rawValue();
}
