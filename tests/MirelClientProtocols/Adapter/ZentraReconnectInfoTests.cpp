/*
 * Runs extract() over a table of server extension texts and checks the three fields it leaves
 * behind and the line it logs. The outcome depends on how far the text can be read. A usable
 * reconnectInfo object overwrites fields key by key and logs at Info, a text without one leaves
 * the fields alone and logs at Debug, and a text of the wrong shape leaves them alone and logs at
 * Warning.
 */
#include "Adapter/ZentraReconnectInfo.h"
#include "MirelClientProtocols/Support/MemoryLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skyloom {
namespace {

struct ExtensionCase {
    const char* name;
    std::string extension;
    // The fields expected after extract(). A key of the wrong type gives false, 0 or an empty
    // string, while an absent key leaves its field as it was.
    bool enabled;
    std::int64_t timeout;
    std::string token;
    // A line that must be logged, at its level.
    LogLevel level;
    // Only a part of the logged message, since it is searched for inside each line.
    std::string line;
};

// Every case starts from enabled, 300 and "before", so that a field left alone shows.
TEST(ZentraReconnectInfo, ReadsOnlyUsableReconnectInfo) {
    // 18446744073709551615 is one more than twice the largest signed 64-bit value, so that timeout
    // reads as 0 rather than wrapping to -1.
    const std::vector<ExtensionCase> cases{
        {"all three keys", R"({"reconnectInfo":{"reconnectEnabled":false,"reconnectTimeout":30,"reconnectToken":"t"}})",
         false, 30, "t", LogLevel::Info,
         "ReconnectInfo extracted from server extension data (enabled: false, timeOut: 30)"},
        {"keys of other types",
         R"({"reconnectInfo":{"reconnectEnabled":1,"reconnectTimeout":2.5,"reconnectToken":[]}})", false, 0, "",
         LogLevel::Info, "(enabled: false, timeOut: 0)"},
        {"a timeout beyond 64 bits", R"({"reconnectInfo":{"reconnectTimeout":18446744073709551615}})", true, 0,
         "before", LogLevel::Info, "(enabled: true, timeOut: 0)"},
        {"absent keys keep their fields", R"({"reconnectInfo":{},"other":1})", true, 300, "before", LogLevel::Info,
         "(enabled: true, timeOut: 300)"},
        {"no reconnectInfo", "{}", true, 300, "before", LogLevel::Debug,
         "serverExtension data does not have reconnectInfo"},
        {"reconnectInfo not an object", R"({"reconnectInfo":"yes"})", true, 300, "before", LogLevel::Warning,
         "reconnectInfo could not be converted to dictionary"},
        {"not JSON", "reconnect please", true, 300, "before", LogLevel::Warning,
         "serverExtension data could not be deserialized"},
        {"a JSON array", "[1]", true, 300, "before", LogLevel::Warning,
         "serverExtension data could not be deserialized"},
        {"blank", " \n", true, 300, "before", LogLevel::Debug,
         "Server extension data is empty and cannot be used to extract reconnect Info"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh log for each case, so a line from an earlier case cannot satisfy this one.
        auto [log, logger] = test::MemoryLog::make();
        ZentraReconnectInfo info{true, 300, "before"};
        info.extract(logger, c.extension);
        EXPECT_EQ(info.reconnectEnabled, c.enabled);
        EXPECT_EQ(info.reconnectTimeout, c.timeout);
        EXPECT_EQ(info.reconnectToken, c.token);
        bool found = false;
        for (const auto& line : log->messagesAt(c.level)) {
            found = found || line.find(c.line) != std::string::npos;
        }
        EXPECT_TRUE(found);
    }
}

} // namespace
} // namespace skyloom
