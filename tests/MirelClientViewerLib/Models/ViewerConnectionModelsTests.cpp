/*
 * Checks the value types that describe a viewer connection: the client info with its proxy, the
 * keyboard shortcuts and the info job item. Most tests build an object, read it back and compare
 * it with literal values. The description test fills one client info with secrets and visible data
 * together, because the text gathers the info, its proxy, its channels and its shortcuts. The
 * lookup test goes the other way, from text to enum values, where text that does not match gives
 * an empty optional.
 */
#include "Models/ViewerClientInfo.h"
#include "Models/ViewerInfoJobItem.h"
#include "Models/ViewerShortcut.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

// A default client info already owns a proxy object of type none, so its proxy can be read without
// a null check. The proxy's host and port are optionals that do hold a value, "" and 0, while the
// user name and password hold none. Changing either kind of default changes what has_value() tells
// a caller.
TEST(ViewerConnectionModelsTests, FreshClientInfoHoldsTheInitialValues) {
    const ViewerClientInfo info;
    EXPECT_EQ(info.clientName, "");
    EXPECT_EQ(info.host, "");
    EXPECT_EQ(info.port, 0);
    EXPECT_EQ(info.webPort, 0);
    EXPECT_FALSE(info.isImageScalingEnabled);
    EXPECT_FALSE(info.webUrlPath.has_value());
    EXPECT_EQ(info.transport, "");
    EXPECT_EQ(info.sessionID, "");
    EXPECT_EQ(info.authToken, "");
    EXPECT_FALSE(info.startSeamless);
    EXPECT_EQ(info.certificateManager, nullptr);
    EXPECT_FALSE(info.extensionData.has_value());
    EXPECT_TRUE(info.customChannels.empty());
    EXPECT_TRUE(info.shortcutKeys.empty());
    ASSERT_NE(info.proxy, nullptr);
    EXPECT_EQ(info.proxy->type, ViewerProxyType::none);
    EXPECT_EQ(info.proxy->host, std::optional<std::string>(""));
    EXPECT_EQ(info.proxy->port, std::optional<std::uint16_t>(0));
    EXPECT_FALSE(info.proxy->username.has_value());
    EXPECT_FALSE(info.proxy->password.has_value());

    // Each client info gets a proxy of its own.
    EXPECT_NE(ViewerClientInfo().proxy, info.proxy);
}

// The two secrets are distinctive strings, so a hit in the text can only come from the field
// itself. The masked "xxx" must appear as well: leaving the fields out would hide the secrets but
// fail the test.
TEST(ViewerConnectionModelsTests, DescriptionsNeverShowTheTokenOrTheProxyPassword) {
    ViewerClientInfo info;
    info.clientName = "SkyloomMirelClient";
    info.host = "instance.example";
    info.sessionID = "session-1";
    info.authToken = "token-secret-4711";
    info.proxy = std::make_shared<ViewerProxy>(ViewerProxyType::http);
    info.proxy->username = "proxy-user";
    info.proxy->password = "proxy-secret-0815";
    info.customChannels.push_back({"quasel", "QuaselMessageChannel"});
    info.shortcutKeys.emplace_back(ViewerShortcutType::ControlShift, ViewerShortcutKey::F8);

    const auto text = info.description();
    EXPECT_EQ(text.find("token-secret-4711"), std::string::npos) << text;
    EXPECT_EQ(text.find("proxy-secret-0815"), std::string::npos) << text;
    EXPECT_NE(text.find("authToken: xxx"), std::string::npos) << text;
    EXPECT_NE(text.find("password: xxx"), std::string::npos) << text;
    // What is not secret stays readable for diagnosis.
    for (const auto* visible :
         {"instance.example", "session-1", "proxy-user", "quasel.QuaselMessageChannel", "Control+Shift+F8"}) {
        EXPECT_NE(text.find(visible), std::string::npos) << visible << " in " << text;
    }
    // The proxy has to mask its password by itself, since it can be described without the client
    // info around it.
    EXPECT_EQ(info.proxy->description().find("proxy-secret-0815"), std::string::npos);
}

TEST(ViewerConnectionModelsTests, ShortcutTexts) {
    // The modifier order belongs to each type and is not sorted: ControlAltShift writes Alt before
    // Shift, ShiftAlt writes Shift before Alt.
    const std::vector<std::pair<ViewerShortcut, std::string>> cases{
        {{ViewerShortcutType::ControlShift, ViewerShortcutKey::F8}, "Control+Shift+F8"},
        {{ViewerShortcutType::ControlAlt, ViewerShortcutKey::Enter}, "Control+Alt+Enter"},
        {{ViewerShortcutType::ControlAltShift, ViewerShortcutKey::Delete}, "Control+Alt+Shift+Delete"},
        {{ViewerShortcutType::ShiftAlt, ViewerShortcutKey::F12}, "Shift+Alt+F12"},
    };
    for (const auto& [shortcut, text] : cases) {
        EXPECT_EQ(shortcut.description(), text);
    }
}

TEST(ViewerConnectionModelsTests, RawValueLookupsAreExact) {
    EXPECT_EQ(viewerShortcutKeyFromRawValue("F1"), ViewerShortcutKey::F1);
    EXPECT_EQ(viewerShortcutKeyFromRawValue("F12"), ViewerShortcutKey::F12);
    EXPECT_EQ(viewerShortcutKeyFromRawValue("Escape"), ViewerShortcutKey::Escape);
    // "F1 " would pass if the lookup trimmed or compared a prefix, and "f1" if it ignored case.
    for (const auto* text : {"f1", "F13", "F1 ", "enter", ""}) {
        EXPECT_FALSE(viewerShortcutKeyFromRawValue(text).has_value()) << text;
    }
    EXPECT_EQ(viewerShortcutTypeFromRawValue("Control+Alt"), ViewerShortcutType::ControlAlt);
    EXPECT_FALSE(viewerShortcutTypeFromRawValue("control+alt").has_value());
    EXPECT_FALSE(viewerShortcutTypeFromRawValue("Alt+Control").has_value());
}

TEST(ViewerConnectionModelsTests, InfoJobItemIsAlwaysAnInfoJob) {
    const auto now = std::chrono::system_clock::now();
    const ViewerInfoJobItem plain("id-1", "Title", "Message", std::nullopt, std::nullopt, now);
    EXPECT_EQ(plain.jobType(), NotificationJobType::InfoJob);
    EXPECT_EQ(plain.id(), "id-1");
    EXPECT_EQ(plain.timestamp(), now);
    // Accepts an empty optional as well as false, since both mean that no timer is shown.
    EXPECT_FALSE(plain.showTimer().value_or(false));
    EXPECT_FALSE(plain.timerSeconds().has_value());

    const ViewerInfoJobItem countdown("id-2", "Session ends", "in", true, 300, now);
    EXPECT_EQ(countdown.jobType(), NotificationJobType::InfoJob);
    EXPECT_EQ(countdown.showTimer(), true);
    EXPECT_EQ(countdown.timerSeconds(), 300);
}

} // namespace
} // namespace skyloom
