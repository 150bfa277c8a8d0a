#include "Models/ApplicationModel.h"
#include "Models/UserSessionModel.h"
#include "Utilities/JsonUtility.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace skyloom {
namespace {

// A whole number written as a float that the field's integer type cannot hold
// fails the answer; the largest one it can hold is read exactly.
TEST(PortalModelIntegerTests, FloatsAtTheEdgeOfTheIntegerFields) {
    const auto& json = JsonUtility::shared();
    EXPECT_THROW((void)json.decode<UserSessionModel>(R"({"sessionRemainingTime":9223372036854775808.0})"),
                 JsonSerializationError);
    EXPECT_THROW((void)json.decode<ApplicationModel>(R"({"createdTime":18446744073709551616.0})"),
                 JsonSerializationError);

    EXPECT_EQ(json.decode<UserSessionModel>(R"({"sessionRemainingTime":-9223372036854775808.0})").sessionRemainingTime,
              std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(json.decode<ApplicationModel>(R"({"createdTime":18446744073709549568.0})").createdTime,
              18446744073709549568ULL);
}

} // namespace
} // namespace skyloom
