#pragma once

#include "Container.h"
#include "Resolver.h"

namespace di {

// One layer's registrations, applied to a container by an assembler.
class Assembly {
public:
    virtual ~Assembly() = default;

    virtual void assemble(Container& container) = 0;
    // Runs after every assembly of the assembler has been applied.
    virtual void loaded(Resolver& resolver) {}
};

} // namespace di
