/*
 * Turns the application's screen signals into one callback, hooking added and removed screens as
 * well as the geometry of each screen.
 */
#include "Layout/ScreenChangeObserver.h"

#include <QGuiApplication>
#include <QScreen>

namespace skyloom {

ScreenChangeObserver::ScreenChangeObserver(std::function<void()> onChange) : fOnChange(std::move(onChange)) {}

// Needs the QGuiApplication to exist already, since it connects to qGuiApp.
void ScreenChangeObserver::start() {
    if (fStarted) {
        return;
    }
    fStarted = true;
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watchScreen(screen);
        screensChanged();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &ScreenChangeObserver::screensChanged);
    // screenAdded reports only later screens, so those already present are watched here.
    for (QScreen* screen : QGuiApplication::screens()) {
        watchScreen(screen);
    }
}

// The slot must stay a member function: Qt cannot recognise a repeated lambda as the same
// connection.
void ScreenChangeObserver::watchScreen(QScreen* screen) {
    // A screen reported as added again must not report its changes twice.
    connect(screen, &QScreen::geometryChanged, this, &ScreenChangeObserver::screensChanged, Qt::UniqueConnection);
}

void ScreenChangeObserver::screensChanged() {
    if (fOnChange) {
        fOnChange();
    }
}

} // namespace skyloom
