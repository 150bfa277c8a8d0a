/*
 * Checks the streaming view through its controller: the transition view that covers the surface,
 * the size and place of the surface in its scroll area, and the handling of Esc. A size request
 * sets the surface, which is centred when smaller than the visible area and scrolled when larger.
 * Its position is then read from the widgets and, for large sizes, from the surface points under
 * the viewport's corners. Transition requests may also come from a worker thread and take effect
 * once the main thread handles its events.
 */
#include "Views/SpinningProgressIndicator.h"
#include "Views/StreamingContainerView.h"
#include "Views/StreamingTransitionView.h"
#include "Views/StreamingViewController.h"
#include "Views/StreamingViewImpl.h"

#include "TestSupport/WaitUntil.h"

#include <QLabel>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace skyloom {
namespace {

// Counts the Esc presses that reach a widget.
class EscCounter : public QObject {
public:
    int presses = 0;

protected:
    // Only counts and passes the key on. A press swallowed before it reaches the watched widget is
    // not counted, which is how the Esc test tells the two apart.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            ++presses;
        }
        return false;
    }
};

TEST(StreamingViewTests, TransitionViewCoversTheSurfaceWithTextAndProgress) {
    StreamingViewController controller;
    StreamingViewImpl& view = *controller.streamingView();
    view.resize(640, 400);
    view.show();
    StreamingTransitionView& transition = *view.streamingTransitionView();
    // The surface counts as visible as long as the transition view does not cover it.
    EXPECT_TRUE(controller.isStreamingViewVisible());
    EXPECT_TRUE(view.isTransitionViewHidden());

    controller.updateTransitionView(true, "Connecting...", true);
    EXPECT_FALSE(controller.isStreamingViewVisible());
    EXPECT_FALSE(view.isTransitionViewHidden());
    // The cover must fill the whole view, or the picture would show at its edges.
    EXPECT_EQ(transition.geometry(), view.rect());
    EXPECT_EQ(transition.txtTransitionStatus()->text(), "Connecting...");
    EXPECT_FALSE(transition.progressIndicator()->isHidden());
    EXPECT_TRUE(transition.progressIndicator()->isAnimating());

    controller.updateTransitionText("Resizing...", false);
    EXPECT_EQ(transition.txtTransitionStatus()->text(), "Resizing...");
    EXPECT_TRUE(transition.progressIndicator()->isHidden());

    // Asks for progress while hiding the view: the hiding wins, and the animation stops instead of
    // running on unseen.
    controller.updateTransitionView(false, "", true);
    EXPECT_TRUE(controller.isStreamingViewVisible());
    EXPECT_TRUE(view.isTransitionViewHidden());
    EXPECT_FALSE(transition.progressIndicator()->isAnimating());
    EXPECT_TRUE(transition.progressIndicator()->isHidden()) << "no progress on a hidden transition view";
}

TEST(StreamingViewTests, TransitionRequestsFromAWorkerRunOnTheMainThread) {
    StreamingViewController controller;
    // The main thread is blocked in join() here, so the request must not wait for it, or both
    // would hang. The change appears only when the main thread handles events again, during the
    // wait below.
    std::thread([&] { controller.updateTransitionView(true, "Reconnecting...", true); }).join();
    ASSERT_TRUE(test::waitUntil([&] { return !controller.streamingView()->isTransitionViewHidden(); }));
    EXPECT_EQ(controller.streamingView()->streamingTransitionView()->txtTransitionStatus()->text(), "Reconnecting...");
}

TEST(StreamingViewTests, SizesAndCentringOfTheSurface) {
    StreamingViewController controller;
    StreamingViewImpl& view = *controller.streamingView();
    view.resize(1000, 700);
    view.show();
    StreamingContainerView& container = *view.streamingContainerView();
    EXPECT_EQ(container.outerView()->size(), QSize(1000, 700)) << "follows the visible area until sized";
    EXPECT_EQ(controller.getStreamingViewSize(), (ViewerSize{1000, 700}));

    EXPECT_TRUE(controller.updateStreamingViewSize(true, {800, 600}));
    EXPECT_EQ(container.outerView()->size(), QSize(800, 600));
    EXPECT_EQ(controller.getStreamingViewSize(), (ViewerSize{800, 600}));
    // Smaller than the visible area: centred on both axes.
    EXPECT_EQ(container.outerView()->pos(), QPoint(100, 50));

    EXPECT_TRUE(controller.updateStreamingViewSize(false, {1200, 900}));
    EXPECT_EQ(container.outerView()->size(), QSize(1200, 900));
    EXPECT_EQ(controller.getStreamingViewSize(), (ViewerSize{1200, 900}))
        << "the surface covers what the user can scroll to";
    // Larger: scrolled from the top left instead.
    EXPECT_LE(container.outerView()->pos().x(), 0);
    // Scrolling moves the larger widget to zero or negative positions; a positive one would leave
    // a gap before its edge.
    EXPECT_LE(container.outerView()->pos().y(), 0);
}

// Where the viewport's corner pixels lie on the surface, scrolled as the scroll bars are; none when the surface is not
// under a corner.
std::vector<std::optional<QPoint>> surfaceAtTheViewportCorners(StreamingContainerView& container) {
    // mapFrom needs an ancestor of the surface, which the viewport is, so the result already
    // includes the scrolling.
    QWidget* viewport = container.scrollView()->viewport();
    QWidget* surface = container.innerView();
    std::vector<std::optional<QPoint>> corners;
    for (const auto& corner : {viewport->rect().topLeft(), viewport->rect().topRight(), viewport->rect().bottomLeft(),
                               viewport->rect().bottomRight()}) {
        const auto at = surface->mapFrom(viewport, corner);
        // Lying within the surface's rectangle is not enough: childAt must also find the surface
        // itself there, so a widget covering the corner gives none.
        const bool under = surface->isVisible() && surface->rect().contains(at) && viewport->childAt(corner) == surface;
        corners.push_back(under ? std::optional(at) : std::nullopt);
    }
    return corners;
}

// A fixed resolution larger than the view (not adaptive): the surface is the whole of it, so that whatever the user
// scrolls to is the surface's, drawn and heard, up to its last pixel at the viewport's last pixel when both scroll
// bars are at their ends; the scroll bars lie beside the viewport, not over it.
TEST(StreamingViewTests, ALargerFixedSizeIsTheSurfaceWhereverItIsScrolled) {
    StreamingViewController controller;
    StreamingViewImpl& view = *controller.streamingView();
    view.resize(1024, 700);
    view.show();
    StreamingContainerView& container = *view.streamingContainerView();
    ASSERT_TRUE(controller.updateStreamingViewSize(false, {3840, 2160}));
    QScrollArea& scroll = *container.scrollView();
    // Lets the scroll area finish its layout, so that the bars and the viewport have their final
    // sizes before they are read.
    QCoreApplication::processEvents();
    const QRect viewport = scroll.viewport()->geometry();
    ASSERT_TRUE(scroll.horizontalScrollBar()->isVisible());
    ASSERT_TRUE(scroll.verticalScrollBar()->isVisible());
    const auto barIn = [&](QScrollBar* bar) {
        // Maps each bar to the scroll area's coordinates, the ones the viewport's geometry is
        // given in; otherwise the rectangles could not be compared.
        return QRect(bar->mapTo(&scroll, QPoint(0, 0)), bar->size());
    };
    EXPECT_FALSE(barIn(scroll.horizontalScrollBar()).intersects(viewport));
    EXPECT_FALSE(barIn(scroll.verticalScrollBar()).intersects(viewport));

    // Pixels count from 0, so the last one is at the width less one.
    const int lastX = viewport.width() - 1;
    const int lastY = viewport.height() - 1;
    using Corners = std::vector<std::optional<QPoint>>;
    EXPECT_EQ(surfaceAtTheViewportCorners(container),
              (Corners{QPoint(0, 0), QPoint(lastX, 0), QPoint(0, lastY), QPoint(lastX, lastY)}));
    scroll.horizontalScrollBar()->setValue(scroll.horizontalScrollBar()->maximum());
    scroll.verticalScrollBar()->setValue(scroll.verticalScrollBar()->maximum());
    // With the bars at their ends the viewport shows the last part of the surface. A viewport 1000
    // wide would start at 2840, and its last pixel, 2840 + 999, is 3839, the last of the surface.
    const int left = 3840 - viewport.width();
    const int top = 2160 - viewport.height();
    EXPECT_EQ(surfaceAtTheViewportCorners(container),
              (Corners{QPoint(left, top), QPoint(3839, top), QPoint(left, 2159), QPoint(3839, 2159)}));
}

// A fixed resolution smaller than the view: the surface is the picture's size, centred.
TEST(StreamingViewTests, ASmallerFixedSizeIsTheSurfaceCentred) {
    StreamingViewController controller;
    StreamingViewImpl& view = *controller.streamingView();
    view.resize(1024, 700);
    view.show();
    StreamingContainerView& container = *view.streamingContainerView();
    ASSERT_TRUE(controller.updateStreamingViewSize(false, {800, 600}));
    QCoreApplication::processEvents();
    QWidget* viewport = container.scrollView()->viewport();
    // The viewport has the view's full size, which it could not have if a scroll bar took up room
    // beside it.
    EXPECT_EQ(viewport->size(), QSize(1024, 700)) << "no scroll bars";
    // Centred in 1024 by 700: (1024 - 800) / 2 = 112 and (700 - 600) / 2 = 50.
    EXPECT_EQ(QRect(container.innerView()->mapTo(viewport, QPoint(0, 0)), container.innerView()->size()),
              QRect(112, 50, 800, 600));
}

TEST(StreamingViewTests, EscIsSwallowedOnlyInItsOwnFullScreenWindow) {
    // Held by pointer so that the controller can be destroyed in the middle of the test, while the
    // window lives on.
    auto controller = std::make_unique<StreamingViewController>();
    QMainWindow streamingWindow;
    streamingWindow.setCentralWidget(controller->view());
    QWidget otherWindow;
    EscCounter inStreaming;
    EscCounter inOther;
    controller->getStreamingView()->installEventFilter(&inStreaming);
    otherWindow.installEventFilter(&inOther);
    otherWindow.show();

    streamingWindow.show();
    QTest::keyClick(controller->getStreamingView(), Qt::Key_Escape);
    EXPECT_EQ(inStreaming.presses, 1) << "windowed: Esc goes through";

    streamingWindow.showFullScreen();
    QTest::keyClick(controller->getStreamingView(), Qt::Key_Escape);
    QTest::keyClick(controller->getStreamingView(), Qt::Key_A);
    // Still the one press counted while windowed.
    EXPECT_EQ(inStreaming.presses, 1) << "full screen: Esc is swallowed";
    // The streaming window is still in full screen here, so the swallowing must depend on which
    // window gets the key.
    QTest::keyClick(&otherWindow, Qt::Key_Escape);
    EXPECT_EQ(inOther.presses, 1) << "another window keeps its Esc";

    // The filter and the view go with their controller.
    controller.reset();
    // The window had taken the view as its central widget; Qt clears that when the view is
    // deleted, so no dangling pointer stays behind.
    EXPECT_EQ(streamingWindow.centralWidget(), nullptr);
    EscCounter inWindow;
    streamingWindow.installEventFilter(&inWindow);
    // The window was not taken out of full screen, so a filter left behind by the controller would
    // show here as a missing press.
    QTest::keyClick(&streamingWindow, Qt::Key_Escape);
    EXPECT_EQ(inWindow.presses, 1);
}

} // namespace
} // namespace skyloom
