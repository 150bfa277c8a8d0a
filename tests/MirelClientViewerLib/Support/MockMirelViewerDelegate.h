/*
 * Records, through gmock expectations, which events the viewer reports to its host application,
 * and supplies the answers for the few callbacks that return something. Most methods return
 * nothing, so a test usually checks their arguments and order; the regional settings and
 * translation callbacks need an action when the caller uses the result.
 */
#pragma once

#include "Interfaces/MirelViewerDelegate.h"

#include <gmock/gmock.h>

namespace skyloom {

class MockMirelViewerDelegate : public MirelViewerDelegate {
public:
    MOCK_METHOD(void, onReceivedCustomChannelMessage, (const ViewerCustomChannel&, const std::string&), (override));
    MOCK_METHOD(void, onViewerStarted, (), (override));
    MOCK_METHOD(void, onViewerStopped, (), (override));
    // Comparing the argument with a shared_ptr tests for the same object; to check the fields of
    // an event created inside the viewer, match on what it points to.
    MOCK_METHOD(void, onProtocolConnectFailed, (const std::shared_ptr<const ViewerConnectEvent>&), (override));
    MOCK_METHOD(void, onProtocolConnected, (const std::shared_ptr<const ViewerConnectEvent>&), (override));
    MOCK_METHOD(void, onProtocolDisconnected, (const std::shared_ptr<const ViewerDisconnectEvent>&), (override));
    MOCK_METHOD(void, onStreamingStarted, (), (override));
    // Both arguments are plain bools, so swapped values still compile; spell out both in the
    // expectation.
    MOCK_METHOD(void, onStreamingStopped, (bool, bool), (override));
    MOCK_METHOD(void, onSwitchUserTriggered, (), (override));
    MOCK_METHOD(void, onActivateApplicationManagerRequest, (), (override));
    MOCK_METHOD(void, onDisplayChannelReady, (), (override));
    MOCK_METHOD(void, onCustomChannelOpened, (const ViewerCustomChannel&), (override));
    MOCK_METHOD(void, onCustomChannelClosed, (const ViewerCustomChannel&), (override));
    MOCK_METHOD(void, onDisplayResolutionChangeUpdated, (const ViewerDisplayResolution&), (override));
    MOCK_METHOD(void, onCustomToolbarItemSelected, (const std::string&), (override));
    MOCK_METHOD(void, onToolbarVisibilityChanged, (bool), (override));
    MOCK_METHOD(void, onStreamingWindowStatusChanged, (const ViewerStreamingWindowState&), (override));
    MOCK_METHOD(void, onSaveViewerSetting, (const ViewerUserSetting&), (override));
    // Three strings in a row are told apart by position alone, so match them individually.
    MOCK_METHOD(void, onSaveRegionalSettingsAsync, (const std::string&, const std::string&, const std::string&),
                (override));
    MOCK_METHOD(void, onKeyboardShortcut, (const ViewerShortcut&), (override));
    MOCK_METHOD(void, onMirelViewerBusy, (bool), (override));
    // Gives a null pointer unless an action is set, as does the current settings callback below.
    MOCK_METHOD(std::shared_ptr<ViewerRegionalSettingsMetadata>, onGetSupportedRegionalSettings, (), (override));
    MOCK_METHOD(std::shared_ptr<ViewerRegionalSettings>, onGetCurrentRegionalSettings, (), (override));
    // Returns an empty string by default, and not the text passed in.
    MOCK_METHOD(std::string, onTranslationRequest, (ViewerTranslateType, const std::string&, const std::string&),
                (override));
};

} // namespace skyloom
