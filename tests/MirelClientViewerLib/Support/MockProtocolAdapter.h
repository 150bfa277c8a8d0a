/*
 * Replaces the streaming protocol with gmock methods, so the viewer can be tested without a
 * connection. A test plays both sides: it sets the answers the viewer reads here, and it calls the
 * viewer's own callbacks to imitate events coming from the protocol. Opening or closing the
 * session changes nothing by itself, including the answer of state.
 */
#pragma once

#include "Adapter/ProtocolAdapter.h"
#include "Plugins/AVPlugin.h"
#include "Plugins/FileStorage.h"
#include "Plugins/Printer.h"

#include <gmock/gmock.h>

namespace skyloom {

class MockProtocolAdapter : public ProtocolAdapter {
public:
    // ProtocolCustomChannelSenderAdapter
    MOCK_METHOD(bool, sendCustomChannelMessage,
                (const std::string&, const std::string&, const std::vector<std::uint8_t>&), (override));
    // ProtocolDisplayLayoutUpdateAdapter
    MOCK_METHOD(void, requestNewLayout, (bool), (override));
    MOCK_METHOD(bool, isImageScalingActive, (), (override));
    // Empty by default, which a caller can tell apart from a real size; the same goes for the
    // number of heads below.
    MOCK_METHOD(std::optional<QSizeF>, getMaxDisplayResolution, (), (override));
    MOCK_METHOD(std::optional<std::uint32_t>, getMaxDisplayHeads, (), (override));
    MOCK_METHOD(bool, isLayoutUpdateSupported, (), (const, override));
    // ProtocolSessionMetricsAdapter
    MOCK_METHOD(std::uint64_t, getConnectToFirstFrameDuration, (), (override));
    MOCK_METHOD(std::uint64_t, getLatency, (), (override));
    MOCK_METHOD(std::uint64_t, getFps, (), (override));
    // ProtocolStateAdapter
    MOCK_METHOD(ProtocolState, state, (), (const, override));
    // ProtocolAdapter
    MOCK_METHOD(std::string, protocolName, (), (const, override));
    // The plugin getters return null unless set. A test can return its own object, such as a
    // FakePrinter from printer, and should keep a copy of the pointer to inspect it afterwards.
    MOCK_METHOD(std::shared_ptr<AVPlugin>, avPlugin, (), (const, override));
    MOCK_METHOD(std::shared_ptr<FileStorage>, fileStorage, (), (const, override));
    MOCK_METHOD(std::shared_ptr<Printer>, printer, (), (const, override));
    MOCK_METHOD(std::shared_ptr<ProtocolDisplayLayoutChangeDelegate>, getDisplayLayoutChangeDelegate, (),
                (const, override));
    MOCK_METHOD(int, getMaxMonitorCount, (), (const, override));
    // Returns at once and reports no result; a test that needs a connected session has to deliver
    // the state change itself.
    MOCK_METHOD(void, openSessionAsync, (), (override));
    MOCK_METHOD(void, closeSession, (), (override));
    MOCK_METHOD(void, noOperation, (), (override));
    MOCK_METHOD(bool, triggerRelativeMouseMode, (), (override));
    MOCK_METHOD(bool, isRelativeMouseModeActive, (), (override));
    MOCK_METHOD(bool, setDisplayMode, (bool), (override));
    // Three answers are possible: true, false, and no value, which is the default.
    MOCK_METHOD(std::optional<bool>, isDisplayModeBestQuality, (), (override));
    MOCK_METHOD(bool, setCommandKeyMode, (bool), (override));
    MOCK_METHOD(bool, setOptionKeyMode, (bool), (override));
    // Does not follow setCommandKeyMode, just as isOptionToAltEnabled does not follow
    // setOptionKeyMode.
    MOCK_METHOD(bool, isCommandToControlEnabled, (), (override));
    MOCK_METHOD(bool, isOptionToAltEnabled, (), (override));
    MOCK_METHOD(bool, triggerShortcut, (ProtocolShortcutType, const std::string&), (override));
    MOCK_METHOD(std::string, getTransportSelection, (), (override));
};

} // namespace skyloom
