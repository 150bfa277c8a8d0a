/*
 * Mocks a streaming window for tests that care about exact calls and arguments. Unlike
 * FakeStreamingWindow it remembers nothing between calls, so a head or a size that is set does not
 * come back from its getter. The controllerId method returns a reference, for which gmock has no
 * built-in default, so it needs an action before code under test calls it. The other getters fall
 * back to null, empty, zero or false values.
 */
#pragma once

#include "Interfaces/IStreamingWindowController.h"

#include <gmock/gmock.h>

namespace skyloom {

class MockStreamingWindowController : public IStreamingWindowController {
public:
    // ProtocolStreamingWindow
    MOCK_METHOD(QWidget*, getStreamingView, (), (override));
    MOCK_METHOD(std::string, getScreenName, (), (override));
    MOCK_METHOD(QPointF, getScreenOrigin, (), (override));
    MOCK_METHOD(std::shared_ptr<DisplayHead>, getRequestedDisplayHead, (), (override));
    // The head goes nowhere unless the test saves it, for example by giving both this method and
    // getRequestedDisplayHead actions that share a variable.
    MOCK_METHOD(void, setRequestedDisplayHead, (std::shared_ptr<DisplayHead>), (override));
    MOCK_METHOD(std::shared_ptr<DisplayHead>, getReceivedDisplayHead, (), (override));
    MOCK_METHOD(void, setReceivedDisplayHead, (std::shared_ptr<DisplayHead>), (override));
    // WindowController
    MOCK_METHOD(bool, isVisible, (), (const, override));
    MOCK_METHOD(bool, isMiniaturized, (), (const, override));
    MOCK_METHOD(bool, isFullscreen, (), (const, override));
    // Defaults to 0 and not 1, so set it for code that multiplies or divides by the scale.
    MOCK_METHOD(double, scaleFactor, (), (const, override));
    MOCK_METHOD(ScreenRotation, rotation, (), (const, override));
    // Null by default, so code that reads the screen without checking needs an action here.
    MOCK_METHOD(std::shared_ptr<const ScreenEntity>, currentScreen, (), (const, override));
    MOCK_METHOD(ViewerRect, displayFrame, (), (const, override));
    MOCK_METHOD(void, show, (), (override));
    // Does not notify a delegate; a test that needs the closing callbacks must trigger them.
    MOCK_METHOD(void, close, (), (override));
    MOCK_METHOD(void, center, (), (override));
    MOCK_METHOD(void, bringToFront, (), (override));
    MOCK_METHOD(QWidget*, window, (), (const, override));
    // IStreamingWindowController
    MOCK_METHOD(const std::string&, controllerId, (), (const, override));
    MOCK_METHOD(bool, isMainWindow, (), (const, override));
    // Defaults to false, the opposite of what FakeStreamingWindow answers before prepareForClose.
    MOCK_METHOD(bool, shouldStopStreamingOnClose, (), (const, override));
    MOCK_METHOD(void, configure,
                (std::optional<QPointF>, bool, std::weak_ptr<IViewerManager>, std::shared_ptr<IStreamingViewController>,
                 const ViewerSize&),
                (override));
    MOCK_METHOD(ViewerSize, getContentSize, (), (const, override));
    MOCK_METHOD(int, getWindowLevel, (), (const, override));
    MOCK_METHOD(ViewerSize, getStreamingViewSize, (), (const, override));
    // Defaults to false, which a caller may take as a refused resize; return true to test the
    // accepted path.
    MOCK_METHOD(bool, updateStreamingViewSize, (bool, const ViewerSize&), (override));
    MOCK_METHOD(void, updateTransitionView, (bool, const std::string&, bool), (override));
    MOCK_METHOD(void, updateTransitionText, (const std::string&, bool), (override));
    MOCK_METHOD(void, notifyResolutionChange, (const ViewerSize&), (override));
    MOCK_METHOD(double, getScreenHeightInset, (), (const, override));
    MOCK_METHOD(void, enterFullscreen, (const ScreenEntity&), (override));
    // Has no effect on isFullscreen, which keeps the answer the test gave it.
    MOCK_METHOD(void, exitFullscreen, (), (override));
    MOCK_METHOD(void, refreshToolbar, (), (override));
    MOCK_METHOD(bool, setToolbarVisibility, (bool), (override));
    MOCK_METHOD(void, setAllToolBarItemsEnabled, (bool), (override));
    MOCK_METHOD(bool, isToolbarVisible, (), (const, override));
    MOCK_METHOD(void, setToolbarRelativeMouseMode, (bool, const std::string&), (override));
    MOCK_METHOD(void, centerWindow, (QWidget*), (override));
    MOCK_METHOD(void, prepareForClose, (), (override));
    MOCK_METHOD(ViewerRect, getWindowFrame, (), (const, override));
};

} // namespace skyloom
