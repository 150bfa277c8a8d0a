#pragma once

namespace skyloom {

// The menu bar of the application. The main window only keeps it and hands it
// to its pages.
class IApplicationMenuManager {
public:
    virtual ~IApplicationMenuManager() = default;
};

} // namespace skyloom
