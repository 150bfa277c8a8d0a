/*
 * Fixes the exact text that connect and disconnect events produce, together with the names of the
 * reasons and origins used in it. Each table pairs a built event or value with its full expected
 * text, so a change in field order, blanks or spelling fails the comparison.
 */
#include "Events/ViewerConnectEvent.h"
#include "Events/ViewerDisconnectEvent.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

TEST(ViewerEventsTests, ConnectEventTexts) {
    // The first two events are built without an error message, which leaves two blanks before the
    // closing brace: one after the colon and one before the brace. The retry count is printed
    // whether or not the event is a fallback, as the last row shows with false and 1.
    const std::vector<std::pair<ViewerConnectEvent, std::string>> cases{
        {ViewerConnectEvent(true, "QUIC", false, 0),
         "{ succeed:true, transport: QUIC, isFallback: false, retriesBeforeFallback: 0, errorMessage:  }"},
        {ViewerConnectEvent(true, "WebSocket", true, 3),
         "{ succeed:true, transport: WebSocket, isFallback: true, retriesBeforeFallback: 3, errorMessage:  }"},
        {ViewerConnectEvent(false, "QUIC", false, 1, "connect timed out"),
         "{ succeed:false, transport: QUIC, isFallback: false, retriesBeforeFallback: 1, "
         "errorMessage: connect timed out }"},
    };
    for (const auto& [event, text] : cases) {
        EXPECT_EQ(event.description(), text);
    }
}

TEST(ViewerEventsTests, DisconnectEventTexts) {
    using Origin = ViewerDisconnectOrigin;
    using Reason = ViewerDisconnectReason;
    // The reason and the protocol's own code are independent fields: Normal appears with both 12
    // and 11, and only the origin and the protocol fields tell those two apart. An empty
    // description leaves two blanks before the brace. 4294967295 is the largest 32-bit unsigned
    // value, so a signed conversion would print -1 and fail.
    const std::vector<std::pair<ViewerDisconnectEvent, std::string>> cases{
        // No reason from the adapter.
        {ViewerDisconnectEvent(Origin::system, "QUIC", Reason::ServerError, 0, ""),
         "{ origin:system, transport: QUIC, reason: ServerError, protocolReasonCode: 0, protocolReasonDesc:  }"},
        {ViewerDisconnectEvent(Origin::user, "WebSocket", Reason::Normal, 12, "DisconnectByUser"),
         "{ origin:user, transport: WebSocket, reason: Normal, protocolReasonCode: 12, "
         "protocolReasonDesc: DisconnectByUser }"},
        {ViewerDisconnectEvent(Origin::owner, "QUIC", Reason::Normal, 11, "DisconnectByOwner"),
         "{ origin:owner, transport: QUIC, reason: Normal, protocolReasonCode: 11, "
         "protocolReasonDesc: DisconnectByOwner }"},
        // The raw code is kept even where it is beyond the known reasons.
        {ViewerDisconnectEvent(Origin::system, "QUIC", Reason::TransportError, 4294967295u, "GenericError"),
         "{ origin:system, transport: QUIC, reason: TransportError, protocolReasonCode: 4294967295, "
         "protocolReasonDesc: GenericError }"},
    };
    for (const auto& [event, text] : cases) {
        EXPECT_EQ(event.description(), text);
    }
}

TEST(ViewerEventsTests, ReasonAndOriginTexts) {
    // These are the words that the event text prints after "reason:", so they are checked here
    // apart from the events, including the two reasons that no event above uses.
    const std::vector<std::pair<ViewerDisconnectReason, std::string_view>> reasons{
        {ViewerDisconnectReason::Normal, "Normal"},
        {ViewerDisconnectReason::AccessPermissionError, "AccessPermissionError"},
        {ViewerDisconnectReason::IdleTimeoutExpired, "IdleTimeoutExpired"},
        {ViewerDisconnectReason::TransportError, "TransportError"},
        {ViewerDisconnectReason::ServerError, "ServerError"},
    };
    for (const auto& [reason, text] : reasons) {
        EXPECT_EQ(description(reason), text);
    }
    // Origins are printed in lower case, unlike the reasons.
    EXPECT_EQ(description(ViewerDisconnectOrigin::user), "user");
    EXPECT_EQ(description(ViewerDisconnectOrigin::owner), "owner");
    EXPECT_EQ(description(ViewerDisconnectOrigin::system), "system");
}

} // namespace
} // namespace skyloom
