#pragma once

#include "Assembly.h"

namespace skyloom {

// The registrations of the application's own components: its core, windows,
// pages and menus, and the viewer.
class ApplicationModuleAssembly : public di::Assembly {
public:
    void assemble(di::Container& container) override;
};

} // namespace skyloom
