#pragma once

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace skyloom::test {

// The shown top-level window of that kind that stands over `window` (its transient parent), if there is one: a window
// that stands over another without being its child.
template <typename Window> Window* standingOver(const QWidget& window) {
    const QWindow* handle = window.window()->windowHandle();
    for (QWidget* candidate : QApplication::topLevelWidgets()) {
        auto* found = qobject_cast<Window*>(candidate);
        if (found != nullptr && found->isVisible() && found->windowHandle() != nullptr &&
            found->windowHandle()->transientParent() == handle) {
            return found;
        }
    }
    return nullptr;
}

} // namespace skyloom::test
