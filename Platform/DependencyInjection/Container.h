#pragma once

#include "DependencyInjectionError.h"
#include "ObjectScope.h"
#include "Resolver.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <typeindex>

namespace di {

// Factories registered by type, and the objects they made, kept by scope.
//
// A top-level resolution is one call of resolve() from outside any factory;
// the resolutions that factories make while it runs are nested in it and share
// its graph-scoped objects. One recursive mutex serialises top-level
// resolutions, so a resolution started on another thread waits for the running
// one instead of seeing its half-built graph.
class Container : public Resolver {
public:
    template <class T> using Factory = std::function<std::shared_ptr<T>(Resolver&)>;

    explicit Container(ObjectScope defaultScope = ObjectScope::graph) : fDefaultScope(defaultScope) {}

    // Registers (or replaces) the factory for T, in the container's default
    // scope or the given one.
    template <class T> void registerType(Factory<T> factory) { registerType<T>(std::move(factory), fDefaultScope); }
    template <class T> void registerType(Factory<T> factory, ObjectScope scope) {
        auto erased = [factory = std::move(factory)](Resolver& resolver) -> std::shared_ptr<void> {
            return std::shared_ptr<T>(factory(resolver));
        };
        registerKey(TypeKey::of<T>(), std::move(erased), scope);
    }

    bool isRegistered(const TypeKey& type) const;

    using Resolver::resolve;
    std::shared_ptr<void> resolve(const TypeKey& type) override;

private:
    struct Registration {
        std::function<std::shared_ptr<void>(Resolver&)> factory;
        ObjectScope scope;
    };

    void registerKey(const TypeKey& type, std::function<std::shared_ptr<void>(Resolver&)> factory, ObjectScope scope);

    ObjectScope fDefaultScope;
    mutable std::recursive_mutex fMutex;
    std::map<std::type_index, Registration> fRegistrations;
    std::map<std::type_index, std::shared_ptr<void>> fSingletons;
    // The graph-scoped objects of the running top-level resolution.
    std::map<std::type_index, std::shared_ptr<void>> fGraph;
    // Types whose factories are running, to refuse a type that needs itself.
    std::set<std::type_index> fInProgress;
    int fDepth = 0;
};

} // namespace di
