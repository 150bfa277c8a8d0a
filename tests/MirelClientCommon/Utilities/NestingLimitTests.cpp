#include "Utilities/JsonUtility.h"
#include "Utilities/NestingLimit.h"
#include "Utilities/PropertyListValue.h"
#include "Utilities/XmlUtility.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace skyloom {
namespace {

using testing::HasSubstr;

std::string nestedJsonArrays(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

std::string repeated(const std::string& text, int count) {
    std::string result;
    for (int index = 0; index < count; ++index) {
        result += text;
    }
    return result;
}

std::string nestedPropertyList(int depth) {
    return "<plist>" + repeated("<array>", depth) + repeated("</array>", depth) + "</plist>";
}

std::string nestedContainer(int depth) {
    return "<Container>" + repeated("<dict><key>k</key>", depth) + "<true/>" + repeated("</dict>", depth) +
           "</Container>";
}

// A portal answer or a file nested 100,000 deep used to run the reader's
// thread out of stack; now each reader refuses it with the same error.
TEST(NestingLimitTests, DeeplyNestedInputIsRefusedByEveryReader) {
    constexpr int deep = 100000;
    const std::string tooDeep = "the value is nested more than 512 levels deep";
    try {
        (void)JsonUtility::shared().decode<nlohmann::json>(nestedJsonArrays(deep));
        ADD_FAILURE() << "decoded";
    } catch (const JsonSerializationError& error) {
        EXPECT_THAT(error.what(), HasSubstr(tooDeep));
    }
    try {
        (void)PropertyListValue::readDocument(nestedPropertyList(deep), "plist", false);
        ADD_FAILURE() << "read";
    } catch (const NestingTooDeepError& error) {
        EXPECT_EQ(error.what(), tooDeep);
    }
    try {
        (void)XmlUtility::shared().decode<nlohmann::json>(nestedContainer(deep));
        ADD_FAILURE() << "decoded";
    } catch (const XmlSerializationError& error) {
        EXPECT_THAT(error.what(), HasSubstr(tooDeep));
    }
}

TEST(NestingLimitTests, TheLimitItselfIsStillRead) {
    const auto jsonReads = [](int depth) {
        try {
            (void)JsonUtility::shared().decode<nlohmann::json>(nestedJsonArrays(depth));
            return true;
        } catch (const JsonSerializationError&) {
            return false;
        }
    };
    const auto propertyListReads = [](int depth) {
        try {
            (void)PropertyListValue::readDocument(nestedPropertyList(depth), "plist", false);
            return true;
        } catch (const NestingTooDeepError&) {
            return false;
        }
    };
    const auto xmlReads = [](int depth) {
        try {
            (void)XmlUtility::shared().decode<nlohmann::json>(nestedContainer(depth));
            return true;
        } catch (const XmlSerializationError&) {
            return false;
        }
    };
    const struct {
        int depth;
        bool read;
    } cases[] = {{1, true}, {NestingLimit::kMaximumDepth, true}, {NestingLimit::kMaximumDepth + 1, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(jsonReads(c.depth), c.read) << c.depth;
        EXPECT_EQ(propertyListReads(c.depth), c.read) << c.depth;
        EXPECT_EQ(xmlReads(c.depth), c.read) << c.depth;
    }
}

} // namespace
} // namespace skyloom
