/*
 * Feeds window events by hand into a controller that has no window and compares the hooks that run
 * with an expected list. Resize and screen-change hooks must stay silent between the start and the
 * end of a full-screen transition.
 */
#include "Windows/WindowControllerBase.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace skyloom {
namespace {

// Records which hooks ran, and whether a full-screen transition was marked while they ran.
class RecordingController : public WindowControllerBase {
public:
    std::vector<std::string> hooks;

protected:
    void onWindowActivated() override { record("activated"); }
    void onWindowClosing() override { record("closing"); }
    void onWindowResize() override { record("resize"); }
    void onWindowChangeScreen() override { record("screen"); }
    void onWindowEnterFullscreen() override { record("enter"); }
    void onWindowExitFullscreen() override { record("exit"); }

private:
    // The suffix stores the flag's value at the moment of the call; reading it after the events
    // would come too late.
    void record(const std::string& hook) { hooks.push_back(hook + (isTogglingFullscreen() ? " (toggling)" : "")); }
};

TEST(WindowControllerBaseTests, FullScreenTransitionsMuteResizeAndScreenHooks) {
    using Step = void (WindowControllerBase::*)();
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> hooks;
    };
    // In the first row the screen changes twice. The change during the transition is dropped and
    // the one after it gives "screen". The suffix on "enter" shows that the hook runs before the
    // transition flag is cleared.
    const std::vector<Case> cases{
        {"moved to another monitor while entering full screen",
         {&WindowControllerBase::windowWillEnterFullScreen, &WindowControllerBase::windowDidChangeScreen,
          &WindowControllerBase::windowDidEnterFullScreen, &WindowControllerBase::windowDidChangeScreen},
         {"enter (toggling)", "screen"}},
        {"a live resize ending while leaving full screen",
         {&WindowControllerBase::windowWillStartLiveResize, &WindowControllerBase::windowWillExitFullScreen,
          &WindowControllerBase::windowDidEndLiveResize, &WindowControllerBase::windowDidExitFullScreen},
         {"exit (toggling)"}},
        {"a live resize outside a transition",
         {&WindowControllerBase::windowWillStartLiveResize, &WindowControllerBase::windowDidEndLiveResize},
         {"resize"}},
        {"activation and closing",
         {&WindowControllerBase::windowDidBecomeMain, &WindowControllerBase::windowWillClose},
         {"activated", "closing"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingController controller;
        for (const Step step : c.steps) {
            (controller.*step)();
        }
        EXPECT_EQ(controller.hooks, c.hooks);
        // Each row ends what it started, so a flag still set here would mute later events.
        EXPECT_FALSE(controller.isTogglingFullscreen());
        EXPECT_FALSE(controller.isLiveResizing());
    }
}

} // namespace
} // namespace skyloom
