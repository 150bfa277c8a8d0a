#pragma once

#include "TypeKey.h"

#include <memory>

namespace di {

// What a registration's factory resolves its dependencies from.
class Resolver {
public:
    virtual ~Resolver() = default;

    // The object for the type; throws DependencyInjectionError when the
    // container cannot supply one.
    template <class T> std::shared_ptr<T> resolve() { return std::static_pointer_cast<T>(resolve(TypeKey::of<T>())); }

    // The object registered under the key, as stored by its registration
    // (a std::shared_ptr<T> of the registered type T); never null.
    virtual std::shared_ptr<void> resolve(const TypeKey& type) = 0;
};

} // namespace di
