/*
 * Checks that JsonConverterService turns a map of integer lists into JSON text and back.
 */
#include "Json/JsonConverterService.h"

#include <gtest/gtest.h>

#include <map>

namespace skyloom {
namespace {

TEST(JsonConverterServiceTests, RoundTripsAndFailsOnMissingRequiredParts) {
    const JsonConverterService service;
    const std::map<std::string, std::vector<int>> value{{"a", {1, 2}}, {"b", {}}};
    const auto text = service.encodeToString(value);
    EXPECT_EQ(text, R"({"a":[1,2],"b":[]})");
    EXPECT_EQ((service.decodeFromString<std::map<std::string, std::vector<int>>>(text)), value);

    // These fail in turn as JSON cut short, a string among integers and a list where an object is
    // needed.
    for (const auto* bad : {"{", R"({"a":[1,"x"]})", R"([1])"}) {
        EXPECT_THROW((service.decodeFromString<std::map<std::string, std::vector<int>>>(bad)), JsonSerializationError)
            << bad;
    }
}

} // namespace
} // namespace skyloom
