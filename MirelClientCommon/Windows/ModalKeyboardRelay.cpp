#include "Windows/ModalKeyboardRelay.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace skyloom {

namespace {

// A window and those it depends on: its parents and the windows it is transient for.
std::vector<QWindow*> selfAndAncestors(QWindow* window) {
    std::vector<QWindow*> chain;
    for (QWindow* current = window; current != nullptr;
         current = current->parent() != nullptr ? current->parent() : current->transientParent()) {
        chain.push_back(current);
    }
    return chain;
}

bool contains(const std::vector<QWindow*>& windows, const QWindow* window) {
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

// An application-modal window blocks every window but itself and those that depend on it; a window-modal one blocks
// the windows it depends on and, through them, those that depend on them (the siblings of the dialog).
bool blocks(QWindow* modal, QWindow* window) {
    const auto windowChain = selfAndAncestors(window);
    if (modal == window || contains(windowChain, modal)) {
        return false;
    }
    if (modal->modality() == Qt::ApplicationModal) {
        return true;
    }
    const auto modalChain = selfAndAncestors(modal);
    return std::any_of(std::next(modalChain.begin()), modalChain.end(),
                       [&windowChain](const QWindow* ancestor) { return contains(windowChain, ancestor); });
}

QWindow* directBlockerOf(QWindow* window) {
    const auto windows = QGuiApplication::topLevelWindows();
    // The modal window shown last first, as the toolkit orders them.
    if (QWindow* last = QGuiApplication::modalWindow(); last != nullptr && last->isVisible() && blocks(last, window)) {
        return last;
    }
    const auto found = std::find_if(windows.begin(), windows.end(), [window](QWindow* candidate) {
        return candidate->isVisible() && candidate->modality() != Qt::NonModal && blocks(candidate, window);
    });
    return found == windows.end() ? nullptr : *found;
}

} // namespace

ModalKeyboardRelay::ModalKeyboardRelay() {
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &ModalKeyboardRelay::onFocusWindowChanged);
}

QWindow* ModalKeyboardRelay::blockerOf(QWindow* window) {
    QWindow* blocker = window != nullptr ? directBlockerOf(window) : nullptr;
    // Bounded by the number of windows: a chain of modal windows cannot come back on itself.
    for (auto left = QGuiApplication::topLevelWindows().size(); blocker != nullptr && left > 0; --left) {
        QWindow* above = directBlockerOf(blocker);
        if (above == nullptr) {
            break;
        }
        blocker = above;
    }
    return blocker;
}

void ModalKeyboardRelay::onFocusWindowChanged(QWindow* window) {
    if (window == nullptr) {
        return;
    }
    // Whether it is blocked is read once the loop has settled, not here as well.
    QTimer::singleShot(0, this, [focused = QPointer<QWindow>(window)] {
        if (focused == nullptr || QGuiApplication::focusWindow() != focused) {
            return;
        }
        if (QWindow* blocker = blockerOf(focused)) {
            blocker->requestActivate();
        }
    });
}

} // namespace skyloom
