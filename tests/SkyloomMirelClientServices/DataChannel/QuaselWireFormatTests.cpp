/*
 * Holds the JSON form of data-channel messages to literal bytes, decoding hand-written server
 * messages and encoding client messages built here. Fields are keyed by number with a type tag
 * inside, so {"1":{"i32":10}} is field 1 holding the integer 10. Malformed messages are also
 * delivered to a QuaselDataChannelService through a loopback channel, where a delegate records
 * what gets through and a captured log shows what was dropped.
 */
#include "DataChannel/QuaselDataChannelService.h"

#include "QuaselJsonCodec.h"
#include "SkyloomMirelClientServices/DataChannel/LoopbackChannel.h"
#include "TestSupport/CapturedLog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

// Data-channel messages as bytes written by hand, so that a fault shared by
// the encoder and the decoder cannot hide.
namespace skyloom {
namespace {

using testing::HasSubstr;

// Keeps the type of each delivered message in order of arrival, so a test can tell which messages
// got through and not only how many. Reads and writes of the list both take the mutex.
class CountingDelegate : public IDataChannelNotificationDelegate {
public:
    void handleNotificationMessage(const quasel::ServerMessage& message) override {
        std::lock_guard lock(fMutex);
        fTypes.push_back(message.messageType);
    }

    std::vector<quasel::ServerMessageType::type> types() const {
        // The list is returned as a copy made under the lock, so the caller can compare it after
        // the lock is gone.
        std::lock_guard lock(fMutex);
        return fTypes;
    }

private:
    // Mutable because types() is const and still has to lock it.
    mutable std::mutex fMutex;
    std::vector<quasel::ServerMessageType::type> fTypes;
};

// Reduces decoding to accepted or refused. Only Thrift's exceptions count as a refusal; another
// exception escapes and fails the calling test.
bool decodes(const std::string& bytes) {
    try {
        (void)quasel::decodeJson<quasel::ServerMessage>(bytes);
        return true;
    } catch (const apache::thrift::TException&) {
        return false;
    }
}

// Message type 10 is RequestDisplayLogonForm, and its form travels in field 12. The list names its
// element type and its count, 2, before the elements.
const std::string kLogonForm = R"({"1":{"i32":10},"12":{"rec":{"1":{"lst":["str",2,"alice","bob"]},"2":{"tf":1}}}})";

// Each of these once aborted the client or left an enumeration holding a
// value outside its cases; now the message is dropped with a log line and the
// channel goes on.
TEST(QuaselWireFormatTests, MessagesThatBrokeTheDecoderAreDroppedAndTheChannelGoesOn) {
    // The rows fail for different reasons. Field 1 is expected as an i32, so the i8 there is
    // skipped, yet 300 is still refused because a signed byte ends at 127. The row of spaces is
    // one byte longer than kMaximumMessageSize.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"an empty message", ""},
        {"a skipped byte field of 300", R"({"1":{"i8":300}})"},
        {"a message type outside its cases", R"({"1":{"i32":99}})"},
        {"a profile status outside its cases", R"({"1":{"i32":17},"19":{"rec":{"1":{"i32":7}}}})"},
        {"a message beyond the size limit", std::string(quasel::kMaximumMessageSize + 1, ' ')},
        {"a flag with no value", R"({"1":{"i32":10},"12":{"rec":{"2":{"tf":}}}})"},
        {"a number with no digits", R"({"1":{"i32":}})"},
    };
    test::CapturedLog log;
    QuaselDataChannelService service;
    const auto channel = std::make_shared<test::LoopbackChannel>(service);
    const auto delegate = std::make_shared<CountingDelegate>();
    service.configure(channel, delegate);
    for (const auto& c : cases) {
        // The direct decode shows that the bytes are refused; the delivery after it shows that the
        // refusal does not escape through the channel.
        EXPECT_FALSE(decodes(c.bytes)) << c.what;
        channel->deliverBytes(c.bytes);
    }
    // A good message sent last shows that the channel still works. Comparing the whole list with
    // this single type also shows that no earlier message reached the delegate.
    channel->deliverBytes(kLogonForm);
    EXPECT_EQ(delegate->types(), std::vector{quasel::ServerMessageType::RequestDisplayLogonForm});
    EXPECT_THAT(log.text(), HasSubstr("Received message could not be processed"));
}

TEST(QuaselWireFormatTests, ByteAndEnumerationFieldsAreReadOnlyWithinTheirRange) {
    const struct {
        // Rows sit on both sides of each limit: 127 and -128 pass where 128 and -129 fail, and
        // message type 22 passes where 23 fails. Field 99 is unknown, so its value is checked
        // although it is skipped. The last row puts a bad enumeration value inside a struct in a
        // list, to show that the check holds at depth.
        std::string bytes;
        bool decodes;
    } cases[] = {
        {R"({"99":{"i8":127}})", true},
        {R"({"99":{"i8":-128}})", true},
        {R"({"99":{"i8":128}})", false},
        {R"({"99":{"i8":-129}})", false},
        {R"({"99":{"i8":99999}})", false},
        {R"({"1":{"i32":22}})", true},
        {R"({"1":{"i32":23}})", false},
        {R"({"1":{"i32":-1}})", false},
        {R"({"1":{"i32":17},"19":{"rec":{"1":{"i32":3}}}})", true},
        {R"({"1":{"i32":21},"23":{"rec":{"1":{"lst":["rec",1,{"1":{"str":"b"},"2":{"i32":4}}]}}}})", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodes(c.bytes), c.decodes) << c.bytes;
    }
}

TEST(QuaselWireFormatTests, HandWrittenServerMessagesDecode) {
    EXPECT_EQ(quasel::decodeJson<quasel::ServerMessage>(kLogonForm), test::logonFormNotification());

    // The error is a struct in field 3 of the reply, which is itself a struct in field 5 of the
    // message. A flag is written as a number, so "tf":0 is read as false.
    const auto reply = quasel::decodeJson<quasel::ServerMessage>(
        R"({"1":{"i32":2},"5":{"rec":{"1":{"str":"R-1"},"2":{"tf":0},"3":{"rec":{"1":{"str":"E1"},"2":{"str":"no"}}}}}})");
    EXPECT_EQ(reply.messageType, quasel::ServerMessageType::LaunchApp);
    EXPECT_EQ(reply.launchAppMessage.requestId, "R-1");
    EXPECT_FALSE(reply.launchAppMessage.success);
    EXPECT_EQ(reply.launchAppMessage.error.errorCode, "E1");
    EXPECT_EQ(reply.launchAppMessage.error.message, "no");

    // A map names its key type, its value type and its count before the object with the pairs:
    // here str, str and 1, then UTC.
    const auto settings = quasel::decodeJson<quasel::ServerMessage>(
        R"({"1":{"i32":18},"20":{"rec":{"1":{"str":"R-2"},"2":{"tf":1},"3":{"map":["str","str",1,{"UTC":"Universal"}]}}}})");
    EXPECT_EQ(settings.getSupportedRegionalSettingsMessage.timezones,
              (std::map<std::string, std::string>{{"UTC", "Universal"}}));
}

TEST(QuaselWireFormatTests, ClientMessagesEncodeToTheHandWrittenBytes) {
    // Only what is flagged in __isset follows the type and the request id, so the other requests
    // leave no trace in the bytes. LaunchApp has the value 0 and is written all the same.
    quasel::ClientMessage launch;
    launch.messageType = quasel::ClientMessageType::LaunchApp;
    launch.requestId = "R-1";
    launch.launchAppReq.appId = "notes";
    launch.__isset.launchAppReq = true;
    EXPECT_EQ(quasel::encodeJson(launch), R"({"1":{"i32":0},"2":{"str":"R-1"},"3":{"rec":{"1":{"str":"notes"}}}})");

    // Enumerations are written as their numbers, here 6 for the message type and 1 for the storage
    // type. The credentials are not set, so the request holds its storage type alone.
    quasel::ClientMessage storage;
    storage.messageType = quasel::ClientMessageType::SetStorageOAuthCredentials;
    storage.requestId = "R-2";
    storage.setStorageOAuthCredentialsReq.storageType = quasel::StorageType::BusinessCloudDrive;
    storage.__isset.setStorageOAuthCredentialsReq = true;
    EXPECT_EQ(quasel::encodeJson(storage), R"({"1":{"i32":6},"2":{"str":"R-2"},"9":{"rec":{"1":{"i32":1}}}})");
}

} // namespace
} // namespace skyloom
