/*
 * Provides named timers on top of QTimer. The factory logs and starts a timer and returns it to
 * the caller, whose reference keeps it running: when the last reference goes, the timer stops.
 */
#include "Core/CoreTimerFactory.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace skyloom {

namespace {

class CoreTimer : public ICoreTimer {
public:
    CoreTimer(std::string name, LoggerPtr logger) : fName(std::move(name)), fLogger(std::move(logger)) {}
    // The last holder may let go from inside the timer's own block.
    ~CoreTimer() override {
        if (fTimer) {
            fTimer->stop();
            // Deferred deletion keeps the QTimer, and the block stored in its connection, alive
            // until that block has returned.
            fTimer->deleteLater();
        }
    }

    void start(double intervalSecs, bool repeats, std::function<void(ICoreTimer&)> block) {
        fTimer = new QTimer();
        fTimer->setSingleShot(!repeats);
        // Seconds become whole milliseconds: 0.25 gives 250, and a negative interval gives 0,
        // which fires as soon as the event loop is free.
        const auto millis = std::max(0.0, std::round(intervalSecs * 1000.0));
        fTimer->setInterval(std::chrono::milliseconds(static_cast<std::int64_t>(millis)));
        // The raw pointer creates no ownership cycle; the destructor stops the timer before the
        // pointer could dangle.
        QObject::connect(fTimer, &QTimer::timeout, [this, block = std::move(block)] { block(*this); });
        fTimer->start();
    }

    bool invalidate() override {
        if (!fTimer) {
            return false;
        }
        fTimer->stop();
        LOG_INFO(fLogger, "Timer[{}] invalidated", fName);
        return true;
    }

private:
    std::string fName;
    LoggerPtr fLogger;
    QPointer<QTimer> fTimer;
};

} // namespace

CoreTimerFactory::CoreTimerFactory() : logger(LogManager::defaultLogger()) {}

std::shared_ptr<ICoreTimer> CoreTimerFactory::scheduledTimer(const std::string& name, double intervalSecs, bool repeats,
                                                             std::function<void(ICoreTimer&)> block) {
    LOG_INFO(logger, "Timer[{}] with interval: {} secs, repeats: {} scheduled", name, intervalSecs, repeats);
    auto timer = std::make_shared<CoreTimer>(name, logger);
    timer->start(intervalSecs, repeats, std::move(block));
    return timer;
}

} // namespace skyloom
