/*
 * Stores the mark as a dynamic property on the widget, so it goes with it.
 */
#include "Windows/SideWindow.h"

#include <QVariant>
#include <QWidget>

namespace skyloom {

namespace {

constexpr const char* kProperty = "skyloomSideWindow";

} // namespace

void SideWindow::mark(QWidget& window) {
    window.setProperty(kProperty, true);
}

bool SideWindow::is(const QWidget& window) {
    // An unmarked window yields an invalid QVariant, which reads as false.
    return window.property(kProperty).toBool();
}

} // namespace skyloom
