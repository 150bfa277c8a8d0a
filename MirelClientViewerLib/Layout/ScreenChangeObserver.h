#pragma once

#include <QObject>

#include <functional>

class QScreen;

namespace skyloom {

// Reports a change of the local screen configuration: a screen added or
// removed, or a screen's geometry changed. Calls back on the main thread, where
// the windowing system emits these. start() may be called any number of times;
// the observation is set up once. Main thread only.
class ScreenChangeObserver : public QObject {
    Q_OBJECT

public:
    explicit ScreenChangeObserver(std::function<void()> onChange);

    void start();
    bool isStarted() const { return fStarted; }

private:
    void watchScreen(QScreen* screen);
    void screensChanged();

    std::function<void()> fOnChange;
    bool fStarted = false;
};

} // namespace skyloom
