/*
 * Pins the texts and numbers that the protocol value types exchange with the framework and show in
 * logs or errors. Tables feed raw numbers into the conversions, including numbers past the last
 * known one, and compare the results exactly. The shortcut test goes both ways, from type to text
 * and back, while the state change test covers an object that accepts a reason in one state and
 * refuses it in another.
 */
#include "Types/FullScreenMode.h"
#include "Types/ProtocolAdapterError.h"
#include "Types/ProtocolDisconnectReason.h"
#include "Types/ProtocolEvent.h"
#include "Types/ProtocolShortcutType.h"
#include "Types/ProtocolState.h"
#include "Types/ProtocolStateChange.h"
#include "Types/ProtocolTransportSelection.h"
#include "Types/StreamingStatusName.h"

#include <gtest/gtest.h>

#include <limits>

namespace skyloom {
namespace {

using Code = ProtocolDisconnectReasonCode;

// One raw reason with what it must become: the code, the code's text and the framework's own name.
// The two texts are separate sets: 9 gives "IdleTimeoutExpired" in one and "TIMEOUT_EXPIRED" in
// the other.
struct ReasonRow {
    std::uint32_t zentraReason;
    Code code;
    const char* text;
    const char* zentraName;
};

TEST(ProtocolDisconnectReasonTests, FrameworkValuesMapToCodesAndKeepTheRawValue) {
    // The values 0 to 12 each have a code of their own. Beyond them the code falls back to
    // GenericError and the framework name to "Unknown", so 13 can be told from a real 2, whose
    // name is "GENERIC_ERROR".
    const ReasonRow rows[] = {
        {0, Code::NotDisconnected, "NotDisconnected", "NOT_DISCONNECTED"},
        {1, Code::Normal, "Normal", "REASON_NORMAL"},
        {2, Code::GenericError, "GenericError", "GENERIC_ERROR"},
        {3, Code::InternalServerError, "InternalServerError", "INTERNAL_SERVER_ERROR"},
        {4, Code::TransportError, "TransportError", "TRANSPORT_ERROR"},
        {5, Code::ProtocolError, "ProtocolError", "PROTOCOL_ERROR"},
        {6, Code::AuthorizationDenied, "AuthorizationDenied", "AUTHORIZATION_DENIED"},
        {7, Code::AuthorizationRevoked, "AuthorizationRevoked", "AUTHORIZATION_REVOKED"},
        {8, Code::AccessRejected, "AccessRejected", "ACCESS_REJECTED"},
        {9, Code::IdleTimeoutExpired, "IdleTimeoutExpired", "TIMEOUT_EXPIRED"},
        {10, Code::Evicted, "Evicted", "REASON_EVICTED"},
        {11, Code::DisconnectByOwner, "DisconnectByOwner", "DISCONNECT_BY_OWNER"},
        {12, Code::DisconnectByUser, "DisconnectByUser", "DISCONNECT_BY_USER"},
        {13, Code::GenericError, "GenericError", "Unknown"},
        {17, Code::GenericError, "GenericError", "Unknown"},
        {std::numeric_limits<std::uint32_t>::max(), Code::GenericError, "GenericError", "Unknown"},
    };
    for (const auto& row : rows) {
        // Adds the raw reason to a failure message, as the checks below look alike for every row.
        SCOPED_TRACE(row.zentraReason);
        const ProtocolDisconnectReason reason(row.zentraReason);
        EXPECT_EQ(reason.getReasonCode(), row.code);
        // The raw value has to survive the fallback: 13 and 17 share a code, and only this number
        // still tells them apart.
        EXPECT_EQ(reason.getReasonCodeRawValue(), row.zentraReason);
        EXPECT_EQ(reason.getReasonDescription(), row.text);
        EXPECT_EQ(disconnectionReasonName(row.zentraReason), row.zentraName);
    }
}

TEST(ProtocolValueTypesTests, StreamingStatusNames) {
    // The names run from 0 to 6. 7 is the first number past them and the 32-bit maximum the last,
    // so both ends of the unknown range are checked.
    const std::pair<std::uint32_t, const char*> rows[] = {
        {0, "NOTAVAILABLE"}, {1, "BUSY"},     {2, "AVAILABLE"},
        {3, "ATTACHING"},    {4, "ATTACHED"}, {5, "DETACHING"},
        {6, "ACTIVE"},       {7, "UNKNOWN"},  {std::numeric_limits<std::uint32_t>::max(), "UNKNOWN"},
    };
    for (const auto& [status, name] : rows) {
        EXPECT_EQ(streamingStatusName(status), name) << status;
    }
}

TEST(ProtocolValueTypesTests, CaseTexts) {
    EXPECT_EQ(description(ProtocolState::connecting), "Connecting");
    EXPECT_EQ(description(ProtocolState::connected), "Connected");
    EXPECT_EQ(description(ProtocolState::streaming), "Streaming");
    EXPECT_EQ(description(ProtocolState::disconnecting), "Disconnecting");
    EXPECT_EQ(description(ProtocolState::disconnected), "Disconnected");

    // The two event texts differ in their first letter: this one starts in lower case, the next in
    // upper case. The comparison is exact, so making them uniform fails here.
    EXPECT_EQ(description(ProtocolEvent::attemptTransportFallback), "attemptTransportFallback");
    EXPECT_EQ(description(ProtocolEvent::connectAttemptFailed), "ConnectAttemptFailed");

    EXPECT_EQ(description(FullScreenMode::fullscreen), "Fullscreen");
    // This text has a blank and a hyphen that the enumerator lacks, so it cannot be derived from
    // the enumerator's name.
    EXPECT_EQ(description(FullScreenMode::fullscreenMultiMonitor), "Fullscreen Multi-Monitor");
    EXPECT_EQ(description(FullScreenMode::windowed), "Windowed");
}

TEST(ProtocolValueTypesTests, TransportSelectionTextsAndFrameworkValues) {
    EXPECT_EQ(description(ProtocolTransportSelection::UDP), "UDP");
    EXPECT_EQ(description(ProtocolTransportSelection::TCP), "TCP");
    EXPECT_EQ(description(ProtocolTransportSelection::AUTO), "AUTO");
    // The framework's numbers are AUTO 0, TCP 1 and UDP 2, the reverse of the order in which they
    // are checked here.
    EXPECT_EQ(zentraTransportSelection(ProtocolTransportSelection::UDP), 2u);
    EXPECT_EQ(zentraTransportSelection(ProtocolTransportSelection::TCP), 1u);
    EXPECT_EQ(zentraTransportSelection(ProtocolTransportSelection::AUTO), 0u);
}

TEST(ProtocolValueTypesTests, ShortcutTypesParseOnlyFromTheirExactText) {
    // A round trip: the text of each type must parse back to that same type, and description()
    // must give the text that the parser accepts.
    for (const auto type : {ProtocolShortcutType::ControlAltShift, ProtocolShortcutType::ControlAlt,
                            ProtocolShortcutType::ControlShift, ProtocolShortcutType::ShiftAlt}) {
        EXPECT_EQ(protocolShortcutTypeFromRawValue(rawValue(type)), type);
        EXPECT_EQ(description(type), rawValue(type));
    }
    EXPECT_EQ(rawValue(ProtocolShortcutType::ControlAltShift), "Control+Alt+Shift");
    EXPECT_EQ(rawValue(ProtocolShortcutType::ControlAlt), "Control+Alt");
    EXPECT_EQ(rawValue(ProtocolShortcutType::ControlShift), "Control+Shift");
    EXPECT_EQ(rawValue(ProtocolShortcutType::ShiftAlt), "Shift+Alt");
    // Near misses, each wrong in one way: lower case, a blank after, a blank before, the keys in
    // another order, and no text at all. The parser neither trims nor ignores case.
    for (const char* text : {"control+alt", "Control+Alt ", " Control+Alt", "Alt+Shift", ""}) {
        EXPECT_FALSE(protocolShortcutTypeFromRawValue(text).has_value()) << '"' << text << '"';
    }
}

TEST(ProtocolValueTypesTests, AdapterErrorTexts) {
    EXPECT_STREQ(ProtocolAdapterError::nullReference("ZentraCocoaClient").what(), "ZentraCocoaClient object is nil");
    EXPECT_STREQ(ProtocolAdapterError::notImplemented("VNC").what(), "Protocol VNC not supported");
    EXPECT_STREQ(ProtocolAdapterError::connectFailed("8", "no route").what(), "ConnectFailed: 8 no route");
    // With an empty message the blank after the code stays, so the text ends in "5 ".
    EXPECT_STREQ(ProtocolAdapterError::connectFailed("5", "").what(), "ConnectFailed: 5 ");
    EXPECT_STREQ(ProtocolAdapterError::requestToplogyFailed("List of display heads is empty").what(),
                 "RequestToplogyFailed: List of display heads is empty");

    // what() joins the parts into one text, while kind(), subject() and message() still give them
    // separately.
    const auto error = ProtocolAdapterError::connectFailed("8", "no route");
    EXPECT_EQ(error.kind(), ProtocolAdapterError::Kind::connectFailed);
    EXPECT_EQ(error.subject(), "8");
    EXPECT_EQ(error.message(), "no route");
}

TEST(ProtocolStateChangeTests, OnlyAChangeToDisconnectedTakesAReason) {
    ProtocolStateChange connected(ProtocolState::connecting, ProtocolState::connected, "QUIC", true, 2);
    // The refusal is printed to standard output, so the capture has to start before the call;
    // GetCapturedStdout() ends it.
    testing::internal::CaptureStdout();
    connected.setDisconnectReason(std::make_shared<ProtocolDisconnectReason>(1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Disconnect reason can only be set when newState is disconnect\n");
    // The refused reason is dropped, and the checks below show that the rest of the change is
    // untouched.
    EXPECT_EQ(connected.getDisconnectReason(), nullptr);
    EXPECT_EQ(connected.getTransport(), "QUIC");
    EXPECT_TRUE(connected.isFallback());
    EXPECT_EQ(connected.getRetriesBeforeFallback(), 2);

    ProtocolStateChange disconnected(ProtocolState::streaming, ProtocolState::disconnected, "WEBSOCKET", false, 0);
    disconnected.setDisconnectReason(std::make_shared<ProtocolDisconnectReason>(1));
    // A second reason replaces the first. The comparison is between shared pointers, so it asks
    // for this very object and not merely for one with the value 12.
    const auto second = std::make_shared<ProtocolDisconnectReason>(12);
    disconnected.setDisconnectReason(second);
    EXPECT_EQ(disconnected.getDisconnectReason(), second);
}

} // namespace
} // namespace skyloom
