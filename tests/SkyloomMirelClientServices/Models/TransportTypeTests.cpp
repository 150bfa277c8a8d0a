/*
 * Checks that a transport is read only from its exact upper-case text, and that PreSessionData
 * starts with UDP. Decoding JSON throws on anything else, including null, whereas the raw-text
 * function reports the same mismatch as std::nullopt.
 */
#include "Models/PreSessionData.h"
#include "Models/TransportType.h"
#include "Utilities/JsonUtility.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

TEST(TransportTypeTests, OnlyTheExactRawTextIsATransport) {
    const auto& json = JsonUtility::shared();
    EXPECT_EQ(json.decode<TransportType>(R"("UDP")"), TransportType::UDP);
    EXPECT_EQ(json.decode<TransportType>(R"("TCP")"), TransportType::TCP);
    EXPECT_EQ(json.encode(TransportType::TCP), R"("TCP")");
    // The leading space in " UDP" shows that the text is not trimmed before it is matched.
    for (const auto* bad : {R"("udp")", R"("Tcp")", R"(" UDP")", "0", "null", "{}"}) {
        EXPECT_THROW(json.decode<TransportType>(bad), JsonSerializationError) << bad;
    }
    EXPECT_EQ(transportTypeFromRawValue("TCP"), TransportType::TCP);
    EXPECT_EQ(transportTypeFromRawValue("tcp"), std::nullopt);
    EXPECT_EQ(PreSessionData().transport, TransportType::UDP);
}

} // namespace
} // namespace skyloom
