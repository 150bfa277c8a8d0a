#include "Windows/ModalKeyboardRelay.h"

#include "TestSupport/WaitUntil.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMainWindow>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace skyloom {
namespace {

// A streaming window with a panel that depends on it, a print dialog opened window-modal over it, and another
// session's window beside them.
class ModalKeyboardRelayTest : public testing::Test {
protected:
    ModalKeyboardRelayTest() {
        streaming.show();
        panel.winId();
        panel.windowHandle()->setTransientParent(streaming.windowHandle());
        panel.show();
        other.show();
        panel.activateWindow();
        EXPECT_TRUE(test::waitUntil([&] { return QGuiApplication::focusWindow() == panel.windowHandle(); }));
        dialog.setWindowModality(Qt::WindowModal);
        dialog.open();
    }

    // The window system moves the keyboard to `window`; once the loop has settled, the window that has it.
    static QWindow* keyboardAfterItGoesTo(QWidget& window) {
        window.activateWindow();
        test::waitUntil([&] { return QGuiApplication::focusWindow() == window.windowHandle(); }, 2000);
        for (int turn = 0; turn < 5; ++turn) {
            QCoreApplication::processEvents();
        }
        // Time for the keyboard to move on, where it does.
        QTest::qWait(100);
        return QGuiApplication::focusWindow();
    }

    ModalKeyboardRelay relay;
    QMainWindow streaming;
    QWidget panel{nullptr, Qt::Tool | Qt::FramelessWindowHint};
    QMainWindow other;
    QDialog dialog{&streaming};
};

// The keyboard that reaches a window the dialog blocks (the one it stands over, or the panel beside it) goes on to
// the dialog; the other session's window keeps it.
TEST_F(ModalKeyboardRelayTest, TheKeyboardOfABlockedWindowGoesToTheDialog) {
    struct Case {
        const char* name;
        QWidget* goesTo;
        QWidget* endsOn;
    };
    for (const auto& c : {Case{"the window it stands over", &streaming, &dialog},
                          Case{"the panel beside it", &panel, &dialog},
                          Case{"another session's window", &other, &other}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keyboardAfterItGoesTo(*c.goesTo), c.endsOn->windowHandle());
    }
    EXPECT_EQ(ModalKeyboardRelay::blockerOf(other.windowHandle()), nullptr);
    EXPECT_EQ(ModalKeyboardRelay::blockerOf(dialog.windowHandle()), nullptr);

    // A question asked over the dialog takes the keyboard from every window under it; closed, it leaves it to them.
    QDialog question(&dialog);
    question.setWindowModality(Qt::WindowModal);
    question.open();
    EXPECT_EQ(keyboardAfterItGoesTo(streaming), question.windowHandle());
    question.close();
    EXPECT_EQ(keyboardAfterItGoesTo(streaming), dialog.windowHandle());
    dialog.close();
    EXPECT_EQ(keyboardAfterItGoesTo(streaming), streaming.windowHandle());
}

} // namespace
} // namespace skyloom
