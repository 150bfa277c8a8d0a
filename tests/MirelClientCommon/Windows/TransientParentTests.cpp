#include "Windows/TransientParent.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace skyloom {
namespace {

QWindow* handleOf(QWidget& window) {
    window.winId();
    return window.windowHandle();
}

// The presses that reach a widget.
class PressCount : public QObject {
public:
    explicit PressCount(QWidget& widget) { widget.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        count += event->type() == QEvent::MouseButtonPress ? 1 : 0;
        return false;
    }
};

// Whether a click on the window, as the window system delivers it, reaches the window.
bool takesAClick(QWidget& window) {
    PressCount presses(window);
    QTest::mouseClick(handleOf(window), Qt::LeftButton, {}, QPoint(10, 10));
    QCoreApplication::processEvents();
    return presses.count > 0;
}

// The streaming window that a reconnect replaced, its successor, another window, and windows over them.
class TransientParentTest : public testing::Test {
protected:
    TransientParentTest() {
        for (auto* window : {&old, &next, &other}) {
            window->resize(300, 200);
            window->show();
        }
    }

    QWidget old;
    QWidget next;
    QWidget other;
};

// Every window over the old window, shown or not, stands over the new one, where it stood; a window over another
// window and one that stands on its own stay as they were.
TEST_F(TransientParentTest, EveryWindowOverTheReplacedWindowStandsOverItsSuccessor) {
    QWidget settings(nullptr, Qt::Dialog);
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    QWidget overOther(nullptr, Qt::Dialog);
    QWidget browser;
    TransientParent::set(settings, &old);
    TransientParent::set(panel, &old);
    TransientParent::set(overOther, &other);
    settings.move(40, 50);
    settings.show();
    overOther.show();
    browser.show();

    TransientParent::handOver(&old, &next);

    EXPECT_EQ(handleOf(settings)->transientParent(), handleOf(next));
    EXPECT_EQ(handleOf(panel)->transientParent(), handleOf(next));
    EXPECT_EQ(handleOf(overOther)->transientParent(), handleOf(other));
    EXPECT_EQ(handleOf(browser)->transientParent(), nullptr);
    EXPECT_TRUE(settings.isVisible());
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(settings.pos(), QPoint(40, 50));
}

// A window-modal question left open blocks the window it now stands over, and no longer the one it stood over.
TEST_F(TransientParentTest, AnOpenQuestionBlocksTheWindowItIsHandedTo) {
    QMessageBox question;
    question.setWindowModality(Qt::WindowModal);
    TransientParent::set(question, &old);
    question.show();
    ASSERT_FALSE(takesAClick(old));
    ASSERT_TRUE(takesAClick(next));

    TransientParent::handOver(&old, &next);

    EXPECT_TRUE(question.isVisible());
    EXPECT_FALSE(takesAClick(next));
    EXPECT_TRUE(takesAClick(old));
    EXPECT_TRUE(takesAClick(other));
}

// A window whose native window goes (as the streaming window's does when it closes) takes no window that merely stands
// over it along: on Wayland the toolkit would close each one still naming it. They stand over none meanwhile, and a
// hand-over from the old window still takes them to its successor. A modal question stays with the window it is about.
TEST_F(TransientParentTest, WindowsOverAWindowWhoseNativeWindowGoesStayAndAreStillHandedOver) {
    // The toolkit lets a widget's own code end its native window alone.
    class Replaced : public QWidget {
    public:
        using QWidget::destroy;
    };
    Replaced replaced;
    replaced.resize(300, 200);
    replaced.show();
    QWidget offer(nullptr, Qt::Dialog);
    QMessageBox question;
    question.setWindowModality(Qt::WindowModal);
    TransientParent::set(offer, &replaced);
    TransientParent::set(question, &replaced);
    offer.show();
    question.show();

    replaced.destroy();

    EXPECT_EQ(handleOf(offer)->transientParent(), nullptr);
    EXPECT_TRUE(offer.isVisible());

    TransientParent::handOver(&replaced, &next);

    EXPECT_EQ(handleOf(offer)->transientParent(), handleOf(next));
    EXPECT_NE(handleOf(question)->transientParent(), handleOf(next));
    EXPECT_TRUE(offer.isVisible());
    // Handed over once, it is not taken along again from the window it stood over first.
    TransientParent::handOver(&replaced, &other);
    EXPECT_EQ(handleOf(offer)->transientParent(), handleOf(next));
}

} // namespace
} // namespace skyloom
