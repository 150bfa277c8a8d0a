#pragma once

namespace skyloom {

// The application's built-in resources (translation tables, licence list,
// icons) are compiled into this static library; a linker keeps their
// registration only when something calls it, so every reader of ":/" calls
// `initialize()` first. Safe from any thread; registers once.
class ApplicationResources {
public:
    ApplicationResources() = delete;

    static void initialize();
};

} // namespace skyloom
