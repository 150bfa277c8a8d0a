/*
 * Checks the view that shows the status of a connection over the picture: when its progress
 * indicator appears, how its background is coloured, and where its status box stands. For the last
 * of these, a helper builds a streaming window with a second window over it, related to it in one
 * of several ways. The box should move beside a window that belongs to the client and return to
 * the middle when that window closes or leaves no room. As the box moves some time after the
 * windows change, the tests wait for its position.
 */
#include "TestSupport/WaitUntil.h"
#include "Views/SpinningProgressIndicator.h"
#include "Views/StreamingTransitionView.h"
#include "Windows/SideWindow.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace skyloom {
namespace {

TEST(StreamingTransitionViewTests, ProgressShowsOnlyWhenAskedForOnAShownView) {
    struct Case {
        bool viewHidden;
        bool showProgress;
        bool indicatorShown;
    };
    // The indicator shows in just one of the four combinations: progress asked for and the view
    // not hidden.
    for (const auto& [viewHidden, showProgress, indicatorShown] :
         {Case{false, true, true}, Case{false, false, false}, Case{true, true, false}, Case{true, false, false}}) {
        StreamingTransitionView view;
        view.setHidden(viewHidden);
        view.updateTransitionText("Connecting to your session", showProgress);
        EXPECT_EQ(view.txtTransitionStatus()->text(), "Connecting to your session");
        // isHidden tells the indicator's own state, so the check does not depend on whether its
        // parents are on the screen.
        EXPECT_EQ(!view.progressIndicator()->isHidden(), indicatorShown)
            << "hidden view " << viewHidden << ", progress " << showProgress;
    }
}

TEST(StreamingTransitionViewTests, BackgroundOpaqueOrTransparent) {
    StreamingTransitionView view;
    const QColor control = view.palette().color(QPalette::Base);
    const auto background = [](const QFrame* box) {
        return box->palette().color(QPalette::Window);
    };

    view.updateBackground(true);
    // Fully transparent, so only the status box tints what lies behind the view.
    EXPECT_EQ(background(view.contentBox()).alpha(), 0);
    // rgb() ignores the alpha, so the colour is compared here and its opacity on the next line,
    // with a margin for rounding.
    EXPECT_EQ(background(view.transitionStatusBox()).rgb(), control.rgb());
    EXPECT_NEAR(background(view.transitionStatusBox()).alphaF(), 0.05, 0.01);

    view.updateBackground(false);
    // Compares the whole colours, alpha included, so both boxes must have the palette's own
    // opacity again.
    EXPECT_EQ(background(view.contentBox()), control);
    EXPECT_EQ(background(view.transitionStatusBox()), control);
    // A child widget does not paint its palette background unless this is set, so the colour alone
    // would not cover anything.
    EXPECT_TRUE(view.contentBox()->autoFillBackground());
}

TEST(StreamingTransitionViewTests, IndicatorAnimatesBetweenStartAndStop) {
    SpinningProgressIndicator indicator;
    EXPECT_FALSE(indicator.isAnimating());
    indicator.startAnimation();
    EXPECT_TRUE(indicator.isAnimating());
    indicator.stopAnimation();
    EXPECT_FALSE(indicator.isAnimating());
}

// A streaming window at its default size showing the reconnecting text, and a window of the client's opened over it
// after the text showed, as a user opens Settings while the session is being reconnected.
struct StreamingWindowWithAWindowOverIt {
    // How the second window is tied to the streaming window: directly, through another window, by
    // the side window mark, or not at all.
    enum class Over { transient, transientOfATransient, sideWindow, none };

    explicit StreamingWindowWithAWindowOverIt(Over over, const QRect& at) {
        streaming.setGeometry(100, 50, 1024, 720);
        auto* layout = new QVBoxLayout(&streaming);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        view->updateBackground(false);
        view->updateTransitionText("Reconnecting...\nPlease check your network", true);
        streaming.show();
        // The rectangle is relative to the streaming window, read after show() so that its actual
        // position counts. At (100, 50), a rectangle starting at (160, 90) lands on (260, 140).
        other.setGeometry(at.translated(streaming.geometry().topLeft()));
        // winId() creates the native window; before that windowHandle() is null and no transient
        // parent could be set.
        other.winId();
        between.winId();
        switch (over) {
        case Over::transient:
            other.windowHandle()->setTransientParent(streaming.windowHandle());
            break;
        case Over::transientOfATransient:
            between.windowHandle()->setTransientParent(streaming.windowHandle());
            other.windowHandle()->setTransientParent(between.windowHandle());
            break;
        case Over::sideWindow:
            // Has no transient parent, so the mark is all that tells it from another program's
            // window.
            SideWindow::mark(other);
            break;
        case Over::none:
            break;
        }
        other.show();
    }

    // The status box, where the screen shows it.
    QRect statusBox() const {
        const auto* box = view->transitionStatusBox();
        return QRect(box->mapToGlobal(QPoint(0, 0)), box->size());
    }
    bool besideTheOtherWindow() const {
        // The other window's frame counts as covering too, and the box must stay wholly within the
        // streaming window.
        return !statusBox().intersects(other.frameGeometry()) && streaming.geometry().contains(statusBox());
    }
    // Two pixels in all are allowed for rounding when odd and even sizes are centred.
    bool inTheMiddle() const { return (statusBox().center() - streaming.geometry().center()).manhattanLength() <= 2; }

    QWidget streaming;
    // Owned by the streaming window as its child, so that window has to be declared before it.
    StreamingTransitionView* view = new StreamingTransitionView(&streaming);
    QWidget between;
    QWidget other;
};

// A window over the streaming window would hide the status in the middle; a window that merely stands elsewhere on
// the screen does not, and the status stays in the middle.
TEST(StreamingTransitionViewTests, StatusStandsBesideTheClientsWindowsOverTheStreamingWindow) {
    using Over = StreamingWindowWithAWindowOverIt::Over;
    struct Case {
        const char* what;
        Over over;
        QRect at; // relative to the streaming window
        bool beside;
    };
    for (const auto& [what, over, at, beside] : {
             // Leaves strips of 160 pixels on the left, 159 on the right, 90 above and 85 below
             // for the box.
             Case{"settings, centred", Over::transient, QRect(160, 90, 705, 545), true},
             Case{"a question over settings", Over::transientOfATransient, QRect(300, 200, 420, 300), true},
             Case{"the file browser, centred", Over::sideWindow, QRect(112, 110, 800, 500), true},
             Case{"a window over its left half", Over::transient, QRect(-20, -20, 560, 800), true},
             Case{"another program's window", Over::none, QRect(160, 90, 705, 545), false},
             Case{"settings over all of it", Over::transient, QRect(-10, -10, 1100, 800), false},
         }) {
        StreamingWindowWithAWindowOverIt windows(over, at);
        if (beside) {
            EXPECT_TRUE(test::waitUntil([&] { return windows.besideTheOtherWindow(); }, 5000))
                << what << ": the status at (" << windows.statusBox().x() << ", " << windows.statusBox().y() << ")";
        } else {
            // Nothing is expected to change, so there is nothing to wait for; the pause gives a
            // wrong move time to happen.
            QTest::qWait(100);
            EXPECT_TRUE(windows.inTheMiddle()) << what;
        }
    }
}

// The window over it closed, the status comes back to the middle.
TEST(StreamingTransitionViewTests, StatusComesBackToTheMiddleOnceTheWindowOverItCloses) {
    StreamingWindowWithAWindowOverIt windows(StreamingWindowWithAWindowOverIt::Over::transient,
                                             QRect(160, 90, 705, 545));
    // The box must have moved away first, or the check for its return would pass without any move.
    ASSERT_TRUE(test::waitUntil([&] { return windows.besideTheOtherWindow(); }, 5000));
    windows.other.hide();
    EXPECT_TRUE(test::waitUntil([&] { return windows.inTheMiddle(); }, 5000));
}

} // namespace
} // namespace skyloom
