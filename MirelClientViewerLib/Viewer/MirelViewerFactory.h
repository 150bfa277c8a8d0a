#pragma once

#include "Interfaces/MirelViewer.h"

#include <memory>

namespace skyloom {

// Makes the viewer with its protocol adapter factory, window factory, popup,
// session-alert window, display layout manager and notification manager, all
// wired to one another. Call it on the main thread, once per process.
class MirelViewerFactory {
public:
    static std::shared_ptr<MirelViewer> create();
};

} // namespace skyloom
