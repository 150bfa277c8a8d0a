#include "Quorvex_Skyloom_2_0/App/ClientProcessFixtures.h"

#include <QPoint>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace skyloom {
namespace {

// What a person types at the streaming window on a Wayland desktop, and what the session hears of it. Each ends with
// the letter j, which the session hears last: once it heard j come up it heard all that came before.
struct KeysAtTheSession {
    const char* what;
    // xdotool's commands, in a person's order: a shortcut's key comes up before its modifiers.
    QStringList keys;
    // The person clicks the picture before typing j.
    bool thenClick;
    const char* heard;
};

// The desktop takes its shortcuts: the toolkit hands the window the modifiers' presses, the shortcut's key only as it
// comes up, and the session is to hear nothing of them. kwin gives the client the Super key, which it takes only with
// another key, under a name of its own: the session is to hear it as the Windows key, the Meta key on the wire.
const std::map<test::NestedCompositor::Kind, std::vector<KeysAtTheSession>>& keysTyped() {
    static const std::map<test::NestedCompositor::Kind, std::vector<KeysAtTheSession>> typed{
        {test::NestedCompositor::Kind::mutter,
         {{"Ctrl+Alt+Down, which switches the workspace, then a click and j",
           {"keydown", "Control_L", "keydown", "Alt_L", "key", "Down", "keyup", "Alt_L", "keyup", "Control_L"},
           true,
           "press J, release J"}}},
        {test::NestedCompositor::Kind::kwin,
         {{"Ctrl+F2 then Ctrl+F1, which switch the desktop, then a click and j",
           {"keydown", "Control_L", "key", "F2", "keyup", "Control_L", "keydown", "Control_L", "key", "F1", "keyup",
            "Control_L"},
           true,
           "press J, release J"},
          {"Super tapped alone, then j", {"key", "super"}, false, "press Meta, release Meta, press J, release J"},
          {"Super+Left, which tiles the window, then j",
           {"keydown", "Super_L", "key", "Left", "keyup", "Super_L"},
           false,
           "press J, release J"}}},
    };
    return typed;
}

// The client streaming a session on a Wayland desktop that takes its shortcuts, the test's parameter.
class WaylandKeyboardProcessTest : public WaylandSessionProcessTest,
                                   public testing::WithParamInterface<test::NestedCompositor::Kind> {
protected:
    WaylandKeyboardProcessTest() : WaylandSessionProcessTest(GetParam()) {}

    void SetUp() override {
        fCompositor.takeDesktopShortcuts();
        WaylandSessionProcessTest::SetUp();
    }

    // Whether the session heard a button pressed and released from the given count of pointer events on.
    bool heardAClickSince(std::size_t from) const {
        const auto events = pointerEventsHeard();
        const auto begin = events.begin() + static_cast<std::ptrdiff_t>(std::min(from, events.size()));
        const auto press =
            std::find_if(begin, events.end(), [](const PointerEvent& event) { return event.action == "press"; });
        return std::any_of(press, events.end(), [](const PointerEvent& event) { return event.action == "release"; });
    }

    // Whether the session heard j come up after the given count of key events.
    bool heardJReleasedSince(std::size_t from) const {
        const auto events = keyEventsHeard();
        return events.size() > from && events.back().key == "J" && !events.back().pressed;
    }
};

// The person gives the session the keyboard with a click, then types each row's keys in the same session.
TEST_P(WaylandKeyboardProcessTest, TheSessionHearsOnlyTheKeysTheDesktopLeavesIt) {
    ASSERT_NO_FATAL_FAILURE(streamWithTheKeyboard());
    for (const auto& row : keysTyped().at(GetParam())) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(test::waitUntil([&] { return !keyEventsHeard().back().pressed; }, kWaitMs))
            << "a key is still held in the session: " << keysHeardSince(0);
        const auto keysFrom = keyEventsHeard().size();
        const auto pointerFrom = pointerEventsHeard().size();
        tool("xdotool", row.keys);
        if (row.thenClick) {
            // Away from the click before, which it would make a double click.
            clickAt(fIntoTheSession + QPoint(40, 0));
            ASSERT_TRUE(test::waitUntil([&] { return heardAClickSince(pointerFrom); }, kWaitMs))
                << "the session did not hear the click";
        }
        tool("xdotool", {"key", "j"});
        ASSERT_TRUE(test::waitUntil([&] { return heardJReleasedSince(keysFrom); }, kWaitMs))
            << "the session heard " << keysHeardSince(keysFrom);
        EXPECT_EQ(keysHeardSince(keysFrom), row.heard);
    }
}

INSTANTIATE_TEST_SUITE_P(Compositors, WaylandKeyboardProcessTest,
                         testing::Values(test::NestedCompositor::Kind::mutter, test::NestedCompositor::Kind::kwin),
                         NestedDesktopProcessTest::compositorName);

} // namespace
} // namespace skyloom
