/*
 * Holds released controllers in a list that a single-shot timer empties: keep() adds to it and
 * arms the timer, release() drops those no longer handling their close and re-arms the timer while
 * some remain.
 */
#include "Layout/ReleasedWindowKeeper.h"

#include "Threading/ApplicationLoopEnd.h"

#include <QCoreApplication>

#include <algorithm>
#include <iterator>

namespace skyloom {

ReleasedWindowKeeper::ReleasedWindowKeeper() {
    fNextTurn.setSingleShot(true);
    QObject::connect(&fNextTurn, &QTimer::timeout, [this] { release(false); });
    if (QCoreApplication::instance() != nullptr) {
        // With the timer as context object, this connection ends together with the keeper.
        QObject::connect(&ApplicationLoopEnd::instance(), &ApplicationLoopEnd::reached, &fNextTurn,
                         [this] { release(true); });
    }
}

// Nulls are removed first because release() calls into the kept controllers.
void ReleasedWindowKeeper::keep(std::vector<std::shared_ptr<IStreamingWindowController>> controllers) {
    std::erase(controllers, nullptr);
    if (controllers.empty()) {
        return;
    }
    fKept.insert(fKept.end(), std::make_move_iterator(controllers.begin()), std::make_move_iterator(controllers.end()));
    // A wait already running is left alone, so a new arrival may be looked at only after up to 100
    // ms instead of on the next turn.
    if (!fNextTurn.isActive()) {
        fNextTurn.start(0);
    }
}

void ReleasedWindowKeeper::release(bool all) {
    std::vector<std::shared_ptr<IStreamingWindowController>> released;
    const auto stays = std::stable_partition(
        fKept.begin(), fKept.end(), [all](const auto& controller) { return !all && controller->isHandlingItsClose(); });
    released.assign(std::make_move_iterator(stays), std::make_move_iterator(fKept.end()));
    fKept.erase(stays, fKept.end());
    if (!fKept.empty()) {
        fNextTurn.start(kCloseCheckIntervalMs);
    }
    // Let go last: a controller's end may hand this keeper more.
    released.clear();
}

} // namespace skyloom
