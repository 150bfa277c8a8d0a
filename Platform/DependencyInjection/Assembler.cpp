/*
 * Fills a container in two passes over the same list, registrations first and hooks second.
 */
#include "Assembler.h"

namespace di {

Assembler::Assembler(std::shared_ptr<Container> container) : fContainer(std::move(container)) {}

Assembler::Assembler(const std::vector<std::shared_ptr<Assembly>>& assemblies, std::shared_ptr<Container> container)
    : fContainer(std::move(container)) {
    apply(assemblies);
}

void Assembler::apply(const std::vector<std::shared_ptr<Assembly>>& assemblies) {
    for (const auto& assembly : assemblies) {
        assembly->assemble(*fContainer);
    }
    // A separate loop lets a hook resolve types registered by assemblies later in the list.
    for (const auto& assembly : assemblies) {
        assembly->loaded(*fContainer);
    }
}

} // namespace di
