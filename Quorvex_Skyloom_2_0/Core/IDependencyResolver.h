#pragma once

#include "TypeKey.h"

#include <memory>

namespace skyloom {

// Hands out the application's components by the type they are registered
// under. A type the container cannot supply fails with
// di::DependencyInjectionError naming the type.
class IDependencyResolver {
public:
    virtual ~IDependencyResolver() = default;

    template <class T> std::shared_ptr<T> resolve() {
        return std::static_pointer_cast<T>(resolve(di::TypeKey::of<T>()));
    }

    // The object registered under the key, as its registration stored it.
    virtual std::shared_ptr<void> resolve(const di::TypeKey& type) = 0;
};

} // namespace skyloom
