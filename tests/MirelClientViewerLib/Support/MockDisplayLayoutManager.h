/*
 * Lets a test script the display layout manager with gmock and check which calls reach it. The
 * mock keeps no state, so the commands and the queries are not linked: a test that needs a query
 * to reflect an earlier command has to set that answer itself. Without an action, pointers come
 * back null, lists empty, optionals without a value and flags false.
 */
#pragma once

#include "Interfaces/IDisplayLayoutManager.h"

#include <gmock/gmock.h>

namespace skyloom {

class MockDisplayLayoutManager : public IDisplayLayoutManager {
public:
    using Controllers = std::vector<std::shared_ptr<IStreamingWindowController>>;
    using StreamingWindows = std::vector<std::shared_ptr<ProtocolStreamingWindow>>;

    MOCK_METHOD(void, configure, (std::weak_ptr<IViewerManager>), (override));
    MOCK_METHOD(void, setRequestedDisplayResolution, (std::optional<ViewerDisplayResolution>), (override));
    // Independent of windowControllers, so a test that gives a main window usually has to put the
    // same pointer in both answers.
    MOCK_METHOD(std::shared_ptr<IStreamingWindowController>, mainWindowController, (), (const, override));
    MOCK_METHOD(Controllers, windowControllers, (), (const, override));
    MOCK_METHOD(std::optional<ViewerDisplayResolution>, currentDisplayResolution, (), (const, override));
    MOCK_METHOD(std::optional<ViewerDisplayResolution>, maxDisplayResolution, (), (override));
    // Stays false after setRequestDisplayLayoutInProgress unless the test changes the answer.
    MOCK_METHOD(bool, isRequestDisplayLayoutInProgress, (), (const, override));
    MOCK_METHOD(bool, isMainWindowVisible, (), (const, override));
    // Calling enterMultiMonitorMode or exitMultiMonitorMode has no effect on this answer.
    MOCK_METHOD(bool, isMultiMonitorMode, (), (const, override));
    MOCK_METHOD(std::shared_ptr<DisplayLayoutPair>, getDisplayLayout, (bool), (override));
    MOCK_METHOD(void, sendRequestNewLayout, (bool), (override));
    MOCK_METHOD(StreamingWindows, updateReceivedDisplayLayout, (const std::shared_ptr<DisplayLayout>&), (override));
    MOCK_METHOD(void, setRequestDisplayLayoutInProgress, (), (override));
    // Separate from setRequestedDisplayResolution despite the same parameter; an expectation on
    // one is not met by a call to the other.
    MOCK_METHOD(void, updateRequestedDisplayResolution, (std::optional<ViewerDisplayResolution>), (override));
    MOCK_METHOD(void, onDisplayLayoutApplied, (), (override));
    MOCK_METHOD(FullScreenMode, getFullScreenMode, (), (const, override));
    MOCK_METHOD(void, refreshToolbars, (), (override));
    MOCK_METHOD(bool, setToolbarVisibility, (bool), (override));
    MOCK_METHOD(void, setAllToolBarItemsEnabled, (bool), (override));
    MOCK_METHOD(bool, areAllToolbarsVisible, (), (const, override));
    MOCK_METHOD(void, setToolbarRelativeMouseMode, (bool, const std::string&), (override));
    MOCK_METHOD(void, closeAllWindows, (bool), (override));
    MOCK_METHOD(void, closeAllWindowsExceptMain, (), (override));
    MOCK_METHOD(void, centerOnMainWindow, (QWidget*), (override));
    MOCK_METHOD(void, createMainController, (std::optional<QPointF>, const ViewerSize&), (override));
    MOCK_METHOD(void, enterMultiMonitorMode, (std::vector<std::shared_ptr<ScreenEntity>>), (override));
    MOCK_METHOD(void, exitMultiMonitorMode, (), (override));
};

} // namespace skyloom
