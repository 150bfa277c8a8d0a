/*
 * Compares the data-channel codec with the Thrift library message by message. Small builders make
 * messages that hold integers, text, maps, lists and nested structs, and expectSameAsLibrary
 * encodes each by both routes and then reads the codec's bytes back. Text that no writer would
 * produce goes through decoded instead, where a refusal becomes an empty optional and can be
 * compared like a message. The last test asks the codec alone, since its input is what the library
 * handles differently.
 */
#include "QuaselDataChannelMessages_types.h"
#include "QuaselJsonCodec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

// The codec writes and reads data-channel messages without the Thrift library's JSON protocol on the common path;
// the library stays the reference: the same bytes out, the same message (or the same refusal) in.
namespace skyloom {
namespace {

// The fields are assigned directly, so the flag in __isset has to be raised by hand; without it
// the writer leaves the request out, and the handle and the text would go untested.
quasel::ClientMessage switchWindow(std::int64_t handle, const std::string& applicationId) {
    quasel::ClientMessage message;
    message.messageType = quasel::ClientMessageType::SwitchWindow;
    message.requestId = "6F1C2A4E-0D7B-4E43-9C11-2B8E0F6A7D55";
    message.switchWindowReq.windowHandle = handle;
    message.switchWindowReq.applicationId = applicationId;
    message.__isset.switchWindowReq = true;
    return message;
}

// Thrift's __set_ methods store a value and, for an optional field, raise its __isset flag too, so
// nothing has to be flagged here. The empty locales are set on purpose: an empty collection that
// is present differs from one that is absent.
quasel::ServerMessage supportedSettings(const std::map<std::string, std::string>& timezones) {
    quasel::ServerMessage message;
    message.__set_messageType(quasel::ServerMessageType::GetSupportedRegionalSettings);
    quasel::GetSupportedRegionalSettingsMessage reply;
    reply.__set_requestId("R-7");
    reply.__set_success(true);
    reply.__set_timezones(timezones);
    reply.__set_locales({});
    message.__set_getSupportedRegionalSettingsMessage(reply);
    return message;
}

// The two flags get different values, so both written forms of a boolean, 1 and 0, occur in one
// message.
quasel::ServerMessage logonForm(const std::vector<std::string>& userNames) {
    quasel::RequestDisplayLogonFormMessage form;
    form.__set_userNames(userNames);
    form.__set_passwordLogonEnabled(true);
    form.__set_smartCardLogonEnabled(false);
    quasel::ServerMessage message;
    message.__set_messageType(quasel::ServerMessageType::RequestDisplayLogonForm);
    message.__set_requestDisplayLogonFormMessage(form);
    return message;
}

// The text ends up three structs deep, in the error inside the reply inside the message, so the
// nesting of the written objects is compared as well.
quasel::ServerMessage failedLaunch(const std::string& text) {
    quasel::MessageError error;
    error.__set_errorCode("ApplicationNotFound");
    error.__set_message(text);
    quasel::LaunchAppMessage reply;
    reply.__set_requestId("R-1");
    reply.__set_success(false);
    reply.__set_error(error);
    quasel::ServerMessage message;
    message.__set_messageType(quasel::ServerMessageType::LaunchApp);
    message.__set_launchAppMessage(reply);
    return message;
}

// Strings cover every way a byte is written: as it is, with a short escape, as \u00xx, and above ASCII.
const std::string kAwkwardText = std::string("quote \" backslash \\ slash / tab \t newline \n cr \r ff \f bs \b ") +
                                 "unit \x1f del \x7f umlaut \xc3\xa4 emoji \xf0\x9f\x98\x80";

// Both checks are needed. Equal bytes say nothing about the codec's reader, and a round trip alone
// would pass if writer and reader shared a departure from the library's format.
template <class Message> void expectSameAsLibrary(const Message& message, const std::string& what) {
    const auto written = quasel::encodeJson(message);
    EXPECT_EQ(written, quasel::detail::encodeJsonWithLibrary(message)) << what;
    EXPECT_EQ(quasel::decodeJson<Message>(written), message) << what;
}

TEST(QuaselJsonProtocolTests, MessagesAreWrittenAsTheLibraryWritesThemAndReadBack) {
    // The smallest value has no positive counterpart in 64 bits: it is -9223372036854775808, while
    // the largest is 9223372036854775807. A writer that negates a number before taking its digits
    // would overflow on it.
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    for (const auto& [what, message] : std::initializer_list<std::pair<const char*, quasel::ClientMessage>>{
             {"a plain request", switchWindow(4711, "editor-app")},
             {"the smallest handle", switchWindow(kMin, "")},
             {"the largest handle", switchWindow(kMax, "a")},
             {"a zero handle and awkward text", switchWindow(0, kAwkwardText)},
         }) {
        expectSameAsLibrary(message, what);
    }
    // A std::map is ordered by key, so Europe/Berlin is written before UTC by both writers,
    // whatever order the initializer has. The awkward text serves as key and as value, because
    // keys need the same escapes.
    for (const auto& [what, message] : std::initializer_list<std::pair<const char*, quasel::ServerMessage>>{
             {"a map", supportedSettings({{"UTC", "Universal"}, {"Europe/Berlin", "Berlin"}})},
             {"an empty map", supportedSettings({})},
             {"a map of awkward text", supportedSettings({{kAwkwardText, kAwkwardText}})},
             {"a list", logonForm({"alice", "bob"})},
             {"an empty list", logonForm({})},
             {"a nested error", failedLaunch(kAwkwardText)},
         }) {
        expectSameAsLibrary(message, what);
    }
}

// Runs one of the two readers. TException is the base of the library's exceptions, so a refusal of
// whatever Thrift kind gives an empty optional; an exception of another type escapes and fails the
// test.
std::optional<quasel::ServerMessage> decoded(const std::string& bytes, bool withLibrary) {
    try {
        return withLibrary ? quasel::detail::decodeJsonWithLibrary<quasel::ServerMessage>(bytes)
                           : quasel::decodeJson<quasel::ServerMessage>(bytes);
    } catch (const apache::thrift::TException&) {
        return std::nullopt;
    }
}

// Text off the plain form: whatever the library makes of it (a message, maybe an odd one, or a refusal), the codec
// makes of it too.
TEST(QuaselJsonProtocolTests, TextOffThePlainFormIsReadAsTheLibraryReadsIt) {
    // The rows go from text after the end and inner spaces through number forms, flags, escapes
    // and raw bytes to wrong counts, unknown fields and broken endings. Some numbers are chosen
    // for their width: 99999999999 is above the 32-bit maximum of 2147483647, and 40000 is above
    // 32767, the largest 16-bit field id. The list that announces 3 elements holds one.
    const std::string cases[] = {
        R"({"1":{"i32":10},"12":{"rec":{"1":{"lst":["str",2,"alice","bob"]},"2":{"tf":1}}}}trailing)",
        R"({ "1":{"i32":10}})",
        R"({"1":{"i32":010}})",
        R"({"1":{"i32":+10}})",
        R"({"1":{"i32":-0}})",
        R"({"1":{"i32":10.0}})",
        R"({"1":{"i32":1e1}})",
        R"({"1":{"i32":99999999999}})",
        R"({"1":{"i32":10},"12":{"rec":{"2":{"tf":2}}}})",
        R"({"1":{"i32":10},"12":{"rec":{"2":{"tfx":1}}}})",
        R"({"1":{"i32":2},"5":{"rec":{"1":{"str":"\u0052-1"},"2":{"tf":0}}}})",
        R"({"1":{"i32":2},"5":{"rec":{"1":{"str":"\ud83d\ude00"},"2":{"tf":0}}}})",
        R"({"1":{"i32":2},"5":{"rec":{"1":{"str":"a\/b"},"2":{"tf":0}}}})",
        "{\"1\":{\"i32\":2},\"5\":{\"rec\":{\"1\":{\"str\":\"\xc3\xa4\"},\"2\":{\"tf\":0}}}}",
        "{\"1\":{\"i32\":2},\"5\":{\"rec\":{\"1\":{\"str\":\"\xff\"},\"2\":{\"tf\":0}}}}",
        "{\"1\":{\"i32\":2},\"5\":{\"rec\":{\"1\":{\"str\":\"a\tb\"},\"2\":{\"tf\":0}}}}",
        R"({"1":{"i32":10},"12":{"rec":{"1":{"lst":["str",3,"alice"]}}}})",
        R"({"1":{"i32":10},"40000":{"i32":1}})",
        R"({"1":{"i32":10},"77":{"dbl":1.5},"78":{"str":"skipped"}})",
        R"({"1":{"i32":10})",
        R"({"1":{"i32":10}},)",
    };
    for (const auto& bytes : cases) {
        // No row states its own verdict. Two empty optionals are equal, so a refusal by both
        // readers passes, while a message from one and a refusal from the other does not.
        EXPECT_EQ(decoded(bytes, false), decoded(bytes, true)) << bytes;
    }
}

// A peer's size is checked against the message before any room is made: the library would make room for billions
// of elements first.
TEST(QuaselJsonProtocolTests, CollectionsLargerThanTheMessageAreRefusedUnread) {
    // The list announces 4000000000 elements and holds one; the map announces 50000000 pairs and
    // holds one. An element takes at least one byte, so a text of under 100 bytes cannot hold
    // either number.
    for (const auto* bytes : {R"({"1":{"i32":10},"12":{"rec":{"1":{"lst":["str",4000000000,"alice"]}}}})",
                              R"({"1":{"i32":18},"20":{"rec":{"3":{"map":["str","str",50000000,{"a":"b"}]}}}})"}) {
        // The exact exception type matters: a std::bad_alloc from an attempt to make the room
        // would fail the test.
        EXPECT_THROW(quasel::decodeJson<quasel::ServerMessage>(bytes), apache::thrift::protocol::TProtocolException)
            << bytes;
    }
}

} // namespace
} // namespace skyloom
