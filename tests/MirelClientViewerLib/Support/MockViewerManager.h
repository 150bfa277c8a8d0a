/*
 * Acts as the viewer at the centre of the program, so that windows, adapters and managers can be
 * tested one at a time against it. Calls arrive from two directions: reports of protocol and
 * window events, and commands or queries from the user interface. None of them is passed on, so a
 * test checks the call it expects and sets the answers that the tested code reads. Expectations
 * are checked when the mock is destroyed, which is delayed while some object still holds a
 * shared_ptr to it.
 */
#pragma once

#include "Interfaces/IViewerManager.h"

#include <gmock/gmock.h>

namespace skyloom {

// Usable wherever the viewer is expected: as IViewerManager, MirelViewer, the
// adapter's callback interfaces or a streaming window's delegate.
class MockViewerManager : public IViewerManager {
public:
    using Controllers = std::vector<std::shared_ptr<IStreamingWindowController>>;
    using StreamingWindows = std::vector<std::shared_ptr<ProtocolStreamingWindow>>;
    using Bytes = std::vector<std::uint8_t>;
    using MainWindowState = std::tuple<bool, bool, bool>;
    using FilePermissions = std::pair<bool, bool>;
    using IdleTime = std::optional<std::chrono::system_clock::time_point>;

    // ProtcolStateChangeDelegate
    MOCK_METHOD(void, onProtocolStateChanged, (const std::shared_ptr<ProtocolStateChange>&), (override));
    // Compares shared pointers by identity, so match on the pointed-to object when the event is
    // created by the code under test.
    MOCK_METHOD(void, onProtocolEvent, (const std::shared_ptr<ProtocolEventNotification>&), (override));
    // ProtocolAVStateChangeDelegate
    MOCK_METHOD(void, onAudioStateChange, (const std::shared_ptr<ProtocolAVStateChange>&), (override));
    MOCK_METHOD(void, onWebcamStateChange, (const std::string&, const std::shared_ptr<ProtocolAVStateChange>&),
                (override));
    // False by default, so code that asks before switching on the microphone sees it as disabled.
    MOCK_METHOD(bool, isMicrophoneEnabledInSettings, (), (override));
    // No value by default, which is different from an empty name.
    MOCK_METHOD(std::optional<std::string>, getWebcamNameFromSettings, (), (override));
    // ProtocolCustomChannelDelegate
    MOCK_METHOD(void, onCustomChannelOpened, (const std::string&, const std::string&), (override));
    // Takes two strings here, whereas the method of the same name in MirelViewerDelegate takes a
    // ViewerCustomChannel; do not mix up the two mocks in expectations.
    MOCK_METHOD(void, onCustomChannelClosed, (const std::string&, const std::string&), (override));
    MOCK_METHOD(void, onReceivedCustomChannelMessage, (const std::string&, const std::string&, const Bytes&),
                (override));
    // ProtocolDisplayLayoutChangeDelegate
    MOCK_METHOD(void, onDisplayChannelReady, (), (override));
    // Null by default, so a test whose caller reads the pair must return one.
    MOCK_METHOD(std::shared_ptr<DisplayLayoutPair>, getDisplayLayout, (bool), (override));
    MOCK_METHOD(void, onDisplayLayoutRequested, (), (override));
    // The list returned here is empty by default, so the caller gets no windows to work with.
    MOCK_METHOD(StreamingWindows, onDisplayLayoutReceivedFromProtocol, (const std::shared_ptr<DisplayLayout>&),
                (override));
    MOCK_METHOD(void, onReceivedDisplayLayoutUpdated, (bool), (override));
    // ProtocolKeyboardShortcutDelegate
    MOCK_METHOD(void, onControlAltShiftAndKeyShortcut, (const std::string&), (override));
    // Each modifier combination has its own method with the same parameter, so an expectation on
    // the wrong one goes unmet.
    MOCK_METHOD(void, onControlAltAndKeyShortcut, (const std::string&), (override));
    MOCK_METHOD(void, onControlShiftAndKeyShortcut, (const std::string&), (override));
    MOCK_METHOD(void, onShiftAltAndKeyShortcut, (const std::string&), (override));
    // ProtocolNotificationHandlerDelegate
    MOCK_METHOD(void, onHandleIdleWarningNotification, (IdleTime), (override));
    MOCK_METHOD(void, onHandleFilePrintedNotification, (const std::string&), (override));
    // CustomChannelMessageSender and MirelViewer
    MOCK_METHOD(ViewerCommandResult, sendCustomChannelMessage, (const ViewerCustomChannel&, const std::string&),
                (override));
    // Does not return what setMirelViewerDelegate received; it stays null until an action is set.
    MOCK_METHOD(std::shared_ptr<MirelViewerDelegate>, mirelViewerDelegate, (), (const, override));
    // A weak_ptr has no equality operator, so the argument cannot be matched by value; use a
    // wildcard, or a matcher that locks it first.
    MOCK_METHOD(void, setMirelViewerDelegate, (std::weak_ptr<MirelViewerDelegate>), (override));
    MOCK_METHOD(ViewerCommandResult, start,
                (std::shared_ptr<ViewerClientInfo>, std::shared_ptr<ViewerConfiguration>, bool), (override));
    // Counted apart from stopAndEndSession, which has the same signature; a test can therefore
    // tell the two ways of stopping from each other.
    MOCK_METHOD(ViewerCommandResult, stop, (bool), (override));
    MOCK_METHOD(ViewerCommandResult, stopAndEndSession, (bool), (override));
    // The mock does not call the function it is given, so a test that needs a choice must pass one
    // to it from an action.
    MOCK_METHOD(void, leaveSession,
                (const ViewerLeaveSessionQuestion&, bool, std::function<void(ViewerLeaveSessionChoice)>), (override));
    // False by default; set true to follow the path where the disconnect went ahead.
    MOCK_METHOD(bool, disconnectWithoutAsking, (bool), (override));
    MOCK_METHOD(void, centerOnStreamingWindow, (QWidget*, bool), (override));
    MOCK_METHOD(ViewerCommandResult, updateStreamingWindowState, (ViewerStreamingWindowStateAction), (override));
    MOCK_METHOD(ViewerCommandResult, triggerRelativeMouseMode, (), (override));
    // Not switched by triggerRelativeMouseMode.
    MOCK_METHOD(bool, isRelativeMouseModeActive, (), (override));
    MOCK_METHOD(bool, updateStreamingViewSize, (const ViewerDisplayResolution&), (override));
    MOCK_METHOD(void, updateTransitionView, (bool, const std::string&, bool), (override));
    MOCK_METHOD(void, updateRegionalSettingsEnabled, (bool), (override));
    MOCK_METHOD(void, showNotificationWindow, (), (override));
    MOCK_METHOD(void, showInfoNotification, (const std::string&, const std::string&), (override));
    // The first string can be captured and compared with the one given to hideStreamingNotice,
    // since the mock does not pair the two calls.
    MOCK_METHOD(void, showStreamingNotice, (const std::string&, bool), (override));
    MOCK_METHOD(void, hideStreamingNotice, (const std::string&), (override));
    MOCK_METHOD(void, showSessionAlertWindow, (const std::shared_ptr<const ViewerInfoJobItem>&), (override));
    MOCK_METHOD(ViewerCommandResult, showFileStorageManagerUI, (), (override));
    MOCK_METHOD(ViewerCommandResult, showUserSettingsUI, (), (override));
    MOCK_METHOD(ViewerCommandResult, showPerformanceWindow, (), (override));
    MOCK_METHOD(ViewerCommandResult, triggerShortcut, (const ViewerShortcut&), (override));
    MOCK_METHOD(ViewerCommandResult, triggerSwitchApp, (), (override));
    MOCK_METHOD(void, setAllToolBarItemsEnabled, (bool), (override));
    MOCK_METHOD(ViewerCommandResult, setToolbarVisibility, (bool), (override));
    MOCK_METHOD(ViewerStreamingWindowState, getStreamingWindowState, (), (override));
    // Null by default, so widgets that use the result as a parent are created as top-level ones.
    MOCK_METHOD(QWidget*, getStreamingWindow, (), (override));
    // Empty by default, and not tied to getCurrentDisplayResolution, which needs its own answer.
    MOCK_METHOD(std::vector<ViewerDisplayResolution>, getSupportedDisplayResolutions, (), (override));
    MOCK_METHOD(ViewerDisplayResolution, getCurrentDisplayResolution, (), (override));
    MOCK_METHOD(std::uint64_t, getConnectToFirstFrameDuration, (), (override));
    // StreamingWindowDelegate
    MOCK_METHOD(void, onWindowChangeResolution, (const std::shared_ptr<IStreamingWindowController>&, const ViewerSize&),
                (override));
    MOCK_METHOD(void, onWindowEnteredFullscreen, (const std::shared_ptr<IStreamingWindowController>&), (override));
    MOCK_METHOD(void, onWindowExitFullscreen, (const std::shared_ptr<IStreamingWindowController>&), (override));
    // An empty list by default, so a caller that goes on to handle the returned controllers finds
    // nothing to do.
    MOCK_METHOD(Controllers, onWindowClosing, (const std::shared_ptr<IStreamingWindowController>&), (override));
    // The default false reads as a refusal to close; a test in which the window may close must
    // return true.
    MOCK_METHOD(bool, onWindowShouldClose, (const std::shared_ptr<IStreamingWindowController>&), (override));
    // IViewerManager
    MOCK_METHOD(void, disconnectSession, (bool, bool), (override));
    // Both arguments are bools, so a wildcard for either hides a swapped order.
    MOCK_METHOD(void, triggerSwitchUser, (), (override));
    MOCK_METHOD(void, toggleFullscreen, (), (override));
    MOCK_METHOD(void, toggleFullscreenSelectedMonitors, (std::vector<std::shared_ptr<ScreenEntity>>), (override));
    MOCK_METHOD(void, toggleFullscreenAllMonitors, (), (override));
    // Null by default, like getPrinter; return a prepared object to test transfers.
    MOCK_METHOD(std::shared_ptr<FileStorage>, getFileStorage, (), (override));
    MOCK_METHOD(std::shared_ptr<Printer>, getPrinter, (), (override));
    // The alias keeps the comma of std::pair out of the macro's argument list. Both flags are
    // false by default, so tests of permitted transfers must set the flag they rely on.
    MOCK_METHOD(FilePermissions, getFilePermissions, (), (override));
    MOCK_METHOD(bool, getPrinterPermissions, (), (override));
    MOCK_METHOD(void, updateViewerUserSetting, (const ViewerUserSetting&), (override));
    MOCK_METHOD(void, hideNotificationWindow, (), (override));
    // False by default, and returning true does not make isWebcamEnabled or getAttachedWebcamName
    // follow.
    MOCK_METHOD(bool, attachWebcam, (const std::string&), (override));
    MOCK_METHOD(void, detachWebcam, (), (override));
    MOCK_METHOD(void, enableMicrophone, (), (override));
    MOCK_METHOD(void, disableMicrophone, (), (override));
    // Null by default; code that reads settings without a check needs a configuration here.
    MOCK_METHOD(std::shared_ptr<ViewerConfiguration>, getViewerConfiguration, (), (override));
    MOCK_METHOD(std::string, getStreamedApplicationName, (), (override));
    // Uses an alias for the same reason, as std::tuple contains commas. The default is three false
    // values, told apart by position alone.
    MOCK_METHOD(MainWindowState, getMainWindowState, (), (override));
    MOCK_METHOD(std::vector<DeviceEntity>, getWebcamDevices, (), (override));
    MOCK_METHOD(bool, isWebcamEnabled, (), (override));
    MOCK_METHOD(std::optional<std::string>, getAttachedWebcamName, (), (override));
    MOCK_METHOD(bool, isWebcamAvailable, (), (override));
    // Unaffected by enableMicrophone and disableMicrophone, and separate from
    // isMicrophoneAvailable, so tests can combine the two answers freely.
    MOCK_METHOD(bool, isMicrophoneEnabled, (), (override));
    MOCK_METHOD(bool, isMicrophoneAvailable, (), (override));
    MOCK_METHOD(bool, setCommandKeyMode, (bool), (override));
    MOCK_METHOD(bool, setOptionKeyMode, (bool), (override));
    MOCK_METHOD(bool, isCommandToControlEnabled, (), (override));
    MOCK_METHOD(bool, isOptionToAltEnabled, (), (override));
    // No value by default, so a caller can distinguish an unknown mode from false. Calls to
    // setDisplayMode do not change it.
    MOCK_METHOD(std::optional<bool>, getDisplayMode, (), (override));
    MOCK_METHOD(void, setDisplayMode, (bool), (override));
    MOCK_METHOD(bool, isInMultiMonitorMode, (), (override));
    // Null by default; tests that reach the protocol through the viewer usually return a
    // MockProtocolAdapter.
    MOCK_METHOD(std::shared_ptr<ProtocolAdapter>, getProtocolAdapter, (), (override));
    MOCK_METHOD(std::shared_ptr<IWindowControllerFactory>, getWindowControllerFactory, (), (override));
    // Three separate queries cover high DPI: whether it is enabled, whether a given size can use
    // it and whether it is active. They are all false by default and are not kept consistent with
    // each other.
    MOCK_METHOD(bool, isHighDpiModeEnabled, (), (override));
    MOCK_METHOD(void, setIsHighDpiModeEnabled, (bool), (override));
    MOCK_METHOD(bool, canUseHighDpiMode, (const ViewerSize&), (override));
    MOCK_METHOD(bool, isInHighDpiMode, (), (override));
    MOCK_METHOD(void, showSelectedMonitorsWindow, (), (override));
    MOCK_METHOD(bool, hasNotifications, (), (override));
    MOCK_METHOD(void, refreshToolbar, (), (override));
    MOCK_METHOD(bool, isRememberAVSettingsEnabled, (), (override));
};

} // namespace skyloom
