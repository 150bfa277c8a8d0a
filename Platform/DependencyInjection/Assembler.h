#pragma once

#include "Assembly.h"
#include "Container.h"

#include <memory>
#include <vector>

namespace di {

// Owns a container and fills it from assemblies, applied in the order given;
// each assembly's loaded() hook runs once all of them have been applied.
class Assembler {
public:
    explicit Assembler(std::shared_ptr<Container> container = std::make_shared<Container>());
    Assembler(const std::vector<std::shared_ptr<Assembly>>& assemblies,
              std::shared_ptr<Container> container = std::make_shared<Container>());

    void apply(const std::vector<std::shared_ptr<Assembly>>& assemblies);

    Resolver& resolver() { return *fContainer; }
    Container& container() { return *fContainer; }

private:
    std::shared_ptr<Container> fContainer;
};

} // namespace di
