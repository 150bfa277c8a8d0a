#include "Notifications/CountdownTimerFactory.h"

#include <QTimer>

namespace skyloom {

namespace {

class QtCountdownTimer : public ICountdownTimer {
public:
    explicit QtCountdownTimer(std::function<void()> tick) : fTimer(new QTimer) {
        fTimer->setInterval(1000);
        QObject::connect(fTimer, &QTimer::timeout, std::move(tick));
        fTimer->start();
    }

    // A countdown usually ends inside its own tick, so the timer is deleted only once that tick is over.
    ~QtCountdownTimer() override {
        fTimer->stop();
        fTimer->deleteLater();
    }

    void stop() override { fTimer->stop(); }

private:
    QTimer* fTimer;
};

} // namespace

std::unique_ptr<ICountdownTimer> CountdownTimerFactory::startRepeating(std::function<void()> tick) {
    return std::make_unique<QtCountdownTimer>(std::move(tick));
}

} // namespace skyloom
