#pragma once

#include <functional>

class QWidget;

namespace skyloom {

// Escape leaves a side window wherever its focus is, as its close button does. While one of the window's
// drop-downs or menus is open, Escape closes only that. Main thread.
class EscapeCloses {
public:
    EscapeCloses() = delete;

    // `close` defaults to closing the window.
    static void install(QWidget* window, std::function<void()> close = {});
};

} // namespace skyloom
