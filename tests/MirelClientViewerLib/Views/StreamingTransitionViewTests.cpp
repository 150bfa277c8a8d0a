#include "Views/SpinningProgressIndicator.h"
#include "Views/StreamingTransitionView.h"

#include <QFrame>
#include <QLabel>

#include <gtest/gtest.h>

namespace skyloom {
namespace {

TEST(StreamingTransitionViewTests, ProgressShowsOnlyWhenAskedForOnAShownView) {
    struct Case {
        bool viewHidden;
        bool showProgress;
        bool indicatorShown;
    };
    for (const auto& [viewHidden, showProgress, indicatorShown] :
         {Case{false, true, true}, Case{false, false, false}, Case{true, true, false}, Case{true, false, false}}) {
        StreamingTransitionView view;
        view.setHidden(viewHidden);
        view.updateTransitionText("Connecting to your session", showProgress);
        EXPECT_EQ(view.txtTransitionStatus()->text(), "Connecting to your session");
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
    EXPECT_EQ(background(view.contentBox()).alpha(), 0);
    EXPECT_EQ(background(view.transitionStatusBox()).rgb(), control.rgb());
    EXPECT_NEAR(background(view.transitionStatusBox()).alphaF(), 0.05, 0.01);

    view.updateBackground(false);
    EXPECT_EQ(background(view.contentBox()), control);
    EXPECT_EQ(background(view.transitionStatusBox()), control);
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

} // namespace
} // namespace skyloom
