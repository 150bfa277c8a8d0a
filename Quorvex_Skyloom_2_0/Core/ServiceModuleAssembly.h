#pragma once

#include "Assembly.h"

namespace skyloom {

// The registrations of the logging, metrics, portal API and session services.
class ServiceModuleAssembly : public di::Assembly {
public:
    void assemble(di::Container& container) override;
};

} // namespace skyloom
