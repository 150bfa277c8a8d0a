/*
 * Maps type keys to factories and builds objects on demand; a factory gets the container itself
 * and may resolve its dependencies through it. Container-scoped objects are kept across
 * resolutions, the others only until the outermost resolve ends.
 */
#include "Container.h"

namespace di {

void Container::registerKey(const TypeKey& type, std::function<std::shared_ptr<void>(Resolver&)> factory,
                            ObjectScope scope) {
    std::lock_guard lock(fMutex);
    fRegistrations[type.index] = Registration{std::move(factory), scope};
    // Drops the object built by a replaced factory, so the next resolve uses the new one.
    fSingletons.erase(type.index);
}

bool Container::isRegistered(const TypeKey& type) const {
    std::lock_guard lock(fMutex);
    return fRegistrations.count(type.index) > 0;
}

std::shared_ptr<void> Container::resolve(const TypeKey& type) {
    std::lock_guard lock(fMutex);
    const auto registration = fRegistrations.find(type.index);
    if (registration == fRegistrations.end()) {
        throw DependencyInjectionError(type.name);
    }
    auto& kept = registration->second.scope == ObjectScope::container ? fSingletons : fGraph;
    if (const auto found = kept.find(type.index); found != kept.end()) {
        return found->second;
    }
    // A type requested while its own factory runs, as in A needs B needs A, would recurse
    // endlessly.
    if (fInProgress.count(type.index) > 0) {
        throw DependencyInjectionError(type.name);
    }

    // Leaves the nesting however the factory ends; the outermost one drops the
    // graph, so the next top-level resolution builds afresh.
    struct Nesting {
        Container& container;
        std::type_index type;
        ~Nesting() {
            container.fInProgress.erase(type);
            if (--container.fDepth == 0) {
                container.fGraph.clear();
            }
        }
    };
    ++fDepth;
    fInProgress.insert(type.index);
    Nesting nesting{*this, type.index};

    auto object = registration->second.factory(*this);
    // A null result is not kept, so a later resolve runs the factory again.
    if (!object) {
        throw DependencyInjectionError(type.name);
    }
    kept[type.index] = object;
    return object;
}

} // namespace di
