/*
 * Feeds script messages straight into the handler, without a browser, and checks which of them
 * reach a registered action and with what arguments. A message is dispatched only if its page
 * passes the trusted page test, its body has the required form and its name matches a registered
 * action exactly. RecordingAction shows what was dispatched, and CapturedLog shows the reason
 * given for a refusal.
 */
#include "WebView/CustomWKScriptMessageHandler.h"

#include "TestSupport/CapturedLog.h"
#include "MirelClientCommon/WebView/RecordingAction.h"

#include <gtest/gtest.h>

#include <optional>

namespace skyloom {
namespace {

using nlohmann::json;
using Call = test::RecordingAction::Call;

const std::string portalPage = "https://portal.skyloom.test/home";

// GoogleTest builds a new fixture object for each test, so every test starts with a handler that
// knows just "open" and an action without calls.
class CustomWKScriptMessageHandlerTests : public testing::Test {
protected:
    void SetUp() override {
        fHandler.setTrustedPageTest(
            [](const std::string& url) { return url.starts_with("https://portal.skyloom.test/"); });
        fHandler.registerAction("open", fAction);
    }

    // Posts as the trusted portal page unless another address is given, so that tests about the
    // body need not mention the page.
    void post(const json& body, const std::string& pageUrl = portalPage) {
        fHandler.userContentController(ScriptMessage{"native", body, pageUrl});
    }

    // Declared before the handler, so it is constructed first and destroyed last and spans the
    // handler's whole life.
    test::CapturedLog fLog;
    CustomWKScriptMessageHandler fHandler;
    std::shared_ptr<test::RecordingAction> fAction = std::make_shared<test::RecordingAction>();
};

struct MessageCase {
    const char* what;
    json body;
    std::optional<Call> expected; // none: the action is not called
    // Text that must occur somewhere in the log; null skips the check.
    const char* logLine = nullptr;
};

TEST_F(CustomWKScriptMessageHandlerTests, MessageTable) {
    // The action receives the payload as compact JSON text, with object keys sorted, slashes
    // escaped and a text payload still in its quotes. A null payload counts as a payload, while an
    // absent one is refused. In these literals, nlohmann reads a brace list made up of pairs that
    // start with text as an object, so {{"a", 1}} is an object and {1, "two", nullptr} an array;
    // an empty {} would be null, hence json::object() and json::array().
    const std::vector<MessageCase> cases = {
        {"object payload",
         {{"name", "open"}, {"version", 1}, {"payload", {{"b", 2}, {"a", "x"}}}},
         Call{"open", 1, R"({"a":"x","b":2})"}},
        {"version defaults to 0", {{"name", "open"}, {"payload", {{"a", 1}}}}, Call{"open", 0, R"({"a":1})"}},
        {"large version",
         {{"name", "open"}, {"version", 9007199254740992LL}, {"payload", json::array()}},
         Call{"open", 9007199254740992LL, "[]"}},
        {"array payload",
         {{"name", "open"}, {"version", 2}, {"payload", {1, "two", nullptr}}},
         Call{"open", 2, R"([1,"two",null])"}},
        {"string payload",
         {{"name", "open"}, {"payload", "https://portal.skyloom.test/"}},
         Call{"open", 0, R"("https:\/\/portal.skyloom.test\/")"}},
        {"number payload", {{"name", "open"}, {"payload", 42}}, Call{"open", 0, "42"}},
        {"true payload", {{"name", "open"}, {"payload", true}}, Call{"open", 0, "true"}},
        {"null payload", {{"name", "open"}, {"payload", nullptr}}, Call{"open", 0, "null"}},
        {"other keys ignored", {{"name", "open"}, {"payload", 1}, {"extra", {1}}}, Call{"open", 0, "1"}},
        {"missing name",
         {{"version", 1}, {"payload", json::object()}},
         std::nullopt,
         "Javascript callback action name is empty"},
        {"empty name",
         {{"name", ""}, {"payload", json::object()}},
         std::nullopt,
         "Javascript callback action name is empty"},
        {"name in other case",
         {{"Name", "open"}, {"payload", json::object()}},
         std::nullopt,
         "Javascript callback action name is empty"},
        {"name not text",
         {{"name", 7}, {"payload", json::object()}},
         std::nullopt,
         "Javascript callback action name is not text"},
        {"fractional version",
         {{"name", "open"}, {"version", 1.5}, {"payload", json::object()}},
         std::nullopt,
         "version is not a whole number"},
        {"version as text",
         {{"name", "open"}, {"version", "1"}, {"payload", json::object()}},
         std::nullopt,
         "version is not a whole number"},
        {"no payload",
         {{"name", "open"}, {"version", 1}},
         std::nullopt,
         "Javascript callback action open has no payload"},
        {"body not an object", json::array({"open", 1, json::object()}), std::nullopt,
         "Javascript message body is not an object"},
        {"unknown action",
         {{"name", "close"}, {"payload", json::object()}},
         std::nullopt,
         "Javascript action with name: close not found"},
        {"action name in other case",
         {{"name", "Open"}, {"payload", json::object()}},
         std::nullopt,
         "Javascript action with name: Open not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All rows share one action, so calls from the row before would spoil the comparison.
        fAction->calls.clear();
        post(c.body);
        if (c.expected) {
            // Comparing the whole list also catches a message that is dispatched twice.
            EXPECT_EQ(fAction->calls, std::vector<Call>{*c.expected});
        } else {
            EXPECT_TRUE(fAction->calls.empty());
        }
        if (c.logLine) {
            EXPECT_NE(fLog.text().find(c.logLine), std::string::npos);
        }
    }
}

TEST_F(CustomWKScriptMessageHandlerTests, OnlyTrustedPagesReachActions) {
    const json body = {{"name", "open"}, {"version", 1}, {"payload", json::object()}};
    // Each address fails in its own way: another host, plain http, the trusted host as the mere
    // beginning of a longer one, and no address at all.
    for (const std::string url : {"https://elsewhere.test/home", "http://portal.skyloom.test/home",
                                  "https://portal.skyloom.test.evil.test/", ""}) {
        SCOPED_TRACE(url);
        post(body, url);
    }
    EXPECT_TRUE(fAction->calls.empty());
    EXPECT_NE(fLog.text().find("Javascript message from an untrusted page ignored (host: elsewhere.test)"),
              std::string::npos);

    // The same body gets through from the trusted page, which shows that the refusals above were
    // due to the address and not the message.
    post(body);
    EXPECT_EQ(fAction->calls.size(), 1u);
}

TEST_F(CustomWKScriptMessageHandlerTests, WithoutATrustedPageTestNothingIsDispatched) {
    // A fresh handler is needed because the fixture's already has a page test. Body and page are
    // acceptable otherwise, so the refusal shows that an unset test means no page is trusted.
    CustomWKScriptMessageHandler handler;
    handler.registerAction("open", fAction);
    handler.userContentController(ScriptMessage{"native", {{"name", "open"}, {"payload", 1}}, portalPage});
    EXPECT_TRUE(fAction->calls.empty());
}

TEST_F(CustomWKScriptMessageHandlerTests, SecondRegistrationReplacesTheFirst) {
    auto second = std::make_shared<test::RecordingAction>();
    fHandler.registerAction("open", second);

    post({{"name", "open"}, {"version", 3}, {"payload", {{"a", 1}}}});

    // The replaced action gets nothing, so registrations under one name do not add up; the
    // replacement takes effect and is logged.
    EXPECT_TRUE(fAction->calls.empty());
    EXPECT_EQ(second->calls, (std::vector<Call>{Call{"open", 3, R"({"a":1})"}}));
    EXPECT_NE(fLog.text().find("Javascript action with name: open already registered!"), std::string::npos);
}

} // namespace
} // namespace skyloom
