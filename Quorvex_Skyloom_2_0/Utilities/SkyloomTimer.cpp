#include "Utilities/SkyloomTimer.h"

#include "Threading/MainThread.h"

#include <QCoreApplication>

#include <chrono>
#include <cmath>

namespace skyloom {

SkyloomTimer::SkyloomTimer(LoggerPtr logger, std::string name) : logger(std::move(logger)), fName(std::move(name)) {}

SkyloomTimer::~SkyloomTimer() {
    if (timer) {
        // deleteLater stops it on its own thread; a tick already queued finds the timer gone.
        timer->deleteLater();
    }
}

void SkyloomTimer::schedule(double interval, bool repeats, std::function<void(ISkyloomTimer&)> block) {
    auto* qtimer = new QTimer;
    qtimer->setTimerType(Qt::PreciseTimer);
    qtimer->setSingleShot(!repeats);
    const auto milliseconds = std::llround(interval * 1000.0);
    qtimer->setInterval(std::chrono::milliseconds(std::max<long long>(milliseconds, 0)));
    std::weak_ptr<SkyloomTimer> weakSelf = weak_from_this();
    QObject::connect(qtimer, &QTimer::timeout, qtimer, [weakSelf, block = std::move(block)] {
        const auto self = weakSelf.lock();
        if (self && !self->fInvalidated) {
            block(*self);
        }
    });
    if (!isMainThread()) {
        qtimer->moveToThread(QCoreApplication::instance()->thread());
    }
    timer = qtimer;
    QMetaObject::invokeMethod(qtimer, qOverload<>(&QTimer::start), Qt::AutoConnection);
}

bool SkyloomTimer::invalidate() {
    if (!timer) {
        return false;
    }
    fInvalidated = true;
    QMetaObject::invokeMethod(timer, &QTimer::stop, Qt::AutoConnection);
    LOG_INFO(logger, "Timer[{}] invalidated", fName);
    return true;
}

} // namespace skyloom
