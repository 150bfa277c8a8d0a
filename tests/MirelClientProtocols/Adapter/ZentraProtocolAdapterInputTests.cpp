/*
 * Checks what passes between the local user, the adapter and a simulated instance besides the
 * picture: shortcuts, key modes, relative mouse mode, idle warnings and smartcard status. Several
 * tests first call the adapter without a client, where a call fails and leaves a log line, and
 * then repeat it once connected. Effects are read from the instance's signals or from what the
 * viewer and the log recorded, after a wait because they arrive asynchronously. The last test
 * covers lifetime: dropping the adapter must end its session.
 */
#include "MirelClientProtocols/Support/AdapterHarness.h"

#include "ZentraCocoaKeyboard.h"
#include "ZentraCocoaShortcut.h"
#include "ZentraCocoaStreamingStatus.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace skyloom::test {
namespace {

using S = ProtocolState;
using Type = ProtocolShortcutType;
using Instance = simulator::StreamingInstanceServer;

// Keeps the names in the order given, which matters to the callers: Shift, Alt, F3 is a registered
// combination below, while Alt, Shift, F3 is not.
zentra::ZentraCocoaShortcut keys(const QStringList& names) {
    QList<zentra::ZentraCocoaShorcutKeyItem> items;
    for (const auto& name : names) {
        items.append(zentra::ZentraCocoaShorcutKeyItem(name, 4));
    }
    return zentra::ZentraCocoaShortcut(items);
}

// Matches on the end of the line, so the text before it can vary. Callers pass the ending with "
// shortcut " in front, because "registered" alone would also match the "unregistered" lines.
std::vector<std::string> debugLinesEndingWith(const AdapterHarness& harness, const std::string& ending) {
    std::vector<std::string> found;
    for (const auto& line : harness.log()->messagesAt(LogLevel::Debug)) {
        // The length check comes first because the subtraction is unsigned: for a line shorter
        // than the ending it would wrap to a huge position, and compare would throw.
        if (line.size() >= ending.size() && line.compare(line.size() - ending.size(), ending.size(), ending) == 0) {
            found.push_back(line);
        }
    }
    return found;
}

TEST(ZentraProtocolAdapterInput, ShortcutsAreRegisteredInOrderReportedAndUnregisteredAtTheEnd) {
    AdapterHarness harness;
    // Shift+Alt is written first here but expected last in the log, so registration does not
    // follow the order of this list.
    const ProtocolShortcutsMap shortcuts{
        {Type::ShiftAlt, {"F3"}}, {Type::ControlAlt, {"Enter", "F12"}}, {Type::ControlShift, {"F8"}}};
    auto adapter = harness.makeAdapter(harness.configuration(), shortcuts);
    harness.connect(*adapter);
    const std::vector<std::string> registered{
        "Control+Alt+Enter shortcut registered", "Control+Alt+F12 shortcut registered",
        "Control+Shift+F8 shortcut registered", "Shift+Alt+F3 shortcut registered"};
    EXPECT_EQ(debugLinesEndingWith(harness, " shortcut registered"), registered);

    // The local user presses combinations; only registered ones, keys in order, are the viewer's.
    const auto keyboard = adapter->currentClient()->keyboard();
    EXPECT_TRUE(keyboard->handleLocalKeyCombination(keys({"Shift", "Alt", "F3"})));
    EXPECT_FALSE(keyboard->handleLocalKeyCombination(keys({"Alt", "Shift", "F3"})));
    EXPECT_TRUE(keyboard->handleLocalKeyCombination(keys({"Control", "Alt", "F12"})));
    // Three combinations were pressed but only two are awaited, since the one with swapped
    // modifiers was refused and must not be reported.
    ASSERT_TRUE(waitUntil([&] { return harness.viewer()->shortcuts().size() == 2; }));
    EXPECT_EQ(harness.viewer()->shortcuts(), (std::vector<std::string>{"Shift+Alt:F3", "Control+Alt:F12"}));
    EXPECT_TRUE(harness.viewer()->shortcutsOffMainThread());
    EXPECT_TRUE(harness.logged("Shift+Alt+F3 shortcut pressed"));

    // The instance ends the session here, so unregistering has to happen without the adapter being
    // asked to close.
    harness.server().disconnectSessions(1);
    ASSERT_TRUE(waitUntil([&] { return adapter->state() == S::disconnected; }));
    const std::vector<std::string> unregistered{
        "Control+Alt+Enter shortcut unregistered", "Control+Alt+F12 shortcut unregistered",
        "Control+Shift+F8 shortcut unregistered", "Shift+Alt+F3 shortcut unregistered"};
    EXPECT_EQ(debugLinesEndingWith(harness, " shortcut unregistered"), unregistered);
    // The keyboard object was taken while connected. Refusing combinations that were registered
    // earlier shows that unregistering reached it and was not merely logged.
    EXPECT_FALSE(keyboard->handleLocalKeyCombination(keys({"Control", "Alt", "Enter"})));
    EXPECT_FALSE(keyboard->handleLocalKeyCombination(keys({"Shift", "Alt", "F3"})));
}

TEST(ZentraProtocolAdapterInput, TriggeredShortcutsReachTheSessionWithTheirModifiersInOrder) {
    AdapterHarness harness;
    QSignalSpy combinations(&harness.server(), &Instance::keyCombinationReceived);
    auto adapter = harness.makeAdapter();
    // Without a client there is no session to send to, so the call returns false and the log names
    // the lost shortcut.
    EXPECT_FALSE(adapter->triggerShortcut(Type::ShiftAlt, "F3"));
    EXPECT_TRUE(harness.logged("ZentraClient is nil, cannot trigger shortcut Shift+Alt+F3"));

    harness.connect(*adapter);
    EXPECT_TRUE(adapter->triggerShortcut(Type::ShiftAlt, "F3"));
    EXPECT_TRUE(adapter->triggerShortcut(Type::ControlAltShift, "Delete"));
    ASSERT_TRUE(waitUntil([&] { return combinations.size() == 2; }));
    // Each emission holds its arguments in a list, so at(0).at(0) is the key list of the first
    // combination. The shortcut type is spelled out as separate modifiers, followed by the key.
    EXPECT_EQ(combinations.at(0).at(0).toStringList(), (QStringList{"Shift", "Alt", "F3"}));
    EXPECT_EQ(combinations.at(1).at(0).toStringList(), (QStringList{"Control", "Alt", "Shift", "Delete"}));
}

TEST(ZentraProtocolAdapterInput, KeyModesAreRememberedOnlyWhenTheyReachAClientAndReappliedToTheNext) {
    AdapterHarness harness;
    QSignalSpy modes(&harness.server(), &Instance::keyboardModesReceived);
    auto adapter = harness.makeAdapter();
    // A mode that reached no client must not be remembered, so the getter still says false after
    // this attempt to set true.
    EXPECT_FALSE(adapter->setCommandKeyMode(true));
    EXPECT_FALSE(adapter->isCommandToControlEnabled());
    EXPECT_TRUE(harness.logged("ZentraClient is nil, cannot set Command key mode"));

    harness.connect(*adapter);
    EXPECT_TRUE(adapter->setCommandKeyMode(true));
    EXPECT_TRUE(adapter->setOptionKeyMode(true));
    EXPECT_TRUE(adapter->isCommandToControlEnabled());
    EXPECT_TRUE(adapter->isOptionToAltEnabled());
    // Looks at the latest report only, because the two modes are set by separate calls and an
    // intermediate pair may come first. The empty check guards last(), which must not be called on
    // an empty list.
    const auto lastModesAre = [&](quint32 command, quint32 option) {
        return !modes.isEmpty() && modes.last().at(0).toUInt() == command && modes.last().at(1).toUInt() == option;
    };
    // Both modes are now on and arrive as 0; switching the option mode off at the end of the test
    // makes its value 1.
    ASSERT_TRUE(waitUntil([&] { return lastModesAre(0, 0); }));

    harness.close(*adapter);
    // Without clearing, the 0, 0 pair from the first connection would satisfy the next wait even
    // if nothing were sent again.
    modes.clear();
    harness.connect(*adapter);
    // No setter was called since reconnecting, so these values can only come from what the adapter
    // remembered.
    ASSERT_TRUE(waitUntil([&] { return lastModesAre(0, 0); }));
    EXPECT_TRUE(adapter->setOptionKeyMode(false));
    ASSERT_TRUE(waitUntil([&] { return lastModesAre(0, 1); }));
}

TEST(ZentraProtocolAdapterInput, RelativeMouseModeIsToggledAndReportedByTheInstance) {
    AdapterHarness harness;
    auto adapter = harness.makeAdapter();
    EXPECT_FALSE(adapter->triggerRelativeMouseMode());
    EXPECT_FALSE(adapter->isRelativeMouseModeActive());
    EXPECT_TRUE(harness.logged("ZentraClient is nil when triggerRelativeMouseMode called."));
    EXPECT_TRUE(harness.logged("ZentraClient is nil when isRelativeMouseActive called."));

    harness.connect(*adapter);
    EXPECT_FALSE(adapter->isRelativeMouseModeActive());
    EXPECT_TRUE(adapter->triggerRelativeMouseMode());
    // The trigger's true result does not mean the mode has changed yet; the active flag follows
    // later, so it is awaited after each toggle.
    ASSERT_TRUE(waitUntil([&] { return adapter->isRelativeMouseModeActive(); }));
    EXPECT_TRUE(adapter->triggerRelativeMouseMode());
    ASSERT_TRUE(waitUntil([&] { return !adapter->isRelativeMouseModeActive(); }));
    EXPECT_TRUE(harness.logged("Changed the pointer prefersRelativePosition from false to true."));
    EXPECT_TRUE(harness.logged("Changed the pointer prefersRelativePosition from true to false."));

    // A second harness, built with false, gives a session without relative positioning. There the
    // trigger returns false and no pointer change is logged.
    AdapterHarness plain(false);
    auto plainAdapter = plain.makeAdapter();
    plain.connect(*plainAdapter);
    EXPECT_FALSE(plainAdapter->triggerRelativeMouseMode());
    EXPECT_TRUE(plain.logged("Relative mouse positioning is not supported by ZENTRA."));
    EXPECT_FALSE(plain.logged("Changed the pointer prefersRelativePosition"));
}

TEST(ZentraProtocolAdapterInput, IdleWarningsCarryTheMomentOrItsWithdrawal) {
    AdapterHarness harness;
    auto adapter = harness.makeAdapter();
    harness.connect(*adapter);
    // Two minutes ahead (120000 ms), built from whole milliseconds so that the comparison below
    // can be exact.
    const auto moment = QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch() + 120000, Qt::UTC);
    harness.server().sendIdleWarning(moment);
    harness.server().sendIdleWarning(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return harness.viewer()->idleWarnings().size() == 2; }));

    const auto warnings = harness.viewer()->idleWarnings();
    ASSERT_TRUE(warnings[0]);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(warnings[0]->time_since_epoch()).count(),
              moment.toMSecsSinceEpoch());
    // The withdrawal arrives as an empty value, and in second place, so the order of sending is
    // kept.
    EXPECT_FALSE(warnings[1]);
}

TEST(ZentraProtocolAdapterInput, AnAvailableSmartcardIsOnlyLogged) {
    AdapterHarness harness;
    auto adapter = harness.makeAdapter();
    harness.connect(*adapter);
    harness.server().setSmartcardStatus(zentra::StreamingStatusAvailable);
    ASSERT_TRUE(waitUntil([&] { return harness.logged("Smartcard setting is disabled"); }));
    // A further status change shows that the "disabled" line belongs to the available status: it
    // is logged for attached no second time, and the count below stays at 1.
    harness.server().setSmartcardStatus(zentra::StreamingStatusAttached);
    ASSERT_TRUE(waitUntil([&] { return harness.logged("smartcard status changed to status: ATTACHED"); }));
    EXPECT_EQ(harness.logLinesWith("Smartcard setting is disabled").size(), 1u);
    EXPECT_EQ(adapter->state(), S::connected);
}

TEST(ZentraProtocolAdapterInput, TheFrameworkDoesNotKeepTheAdapterAlive) {
    AdapterHarness harness;
    QSignalSpy ended(&harness.server(), &Instance::sessionEnded);
    // The shortcut gives the framework a way to call back into the adapter, one of the places
    // where an owning reference could keep it alive.
    auto adapter = harness.makeAdapter(harness.configuration(ProtocolTransportSelection::TCP, {{"test", "Echo"}}),
                                       {{Type::ControlAlt, {"Enter"}}});
    harness.connect(*adapter);
    // A weak pointer observes the adapter without owning it. Once the test's own pointer is reset,
    // it expires at once only if nobody else holds a share.
    std::weak_ptr<ZentraProtocolAdapter> weakAdapter = adapter;
    adapter.reset();
    EXPECT_TRUE(weakAdapter.expired());
    // close() was never called, so the session's end on the instance side follows from the
    // adapter's destruction.
    ASSERT_TRUE(waitUntil([&] { return ended.size() == 1; }));
}

} // namespace
} // namespace skyloom::test
