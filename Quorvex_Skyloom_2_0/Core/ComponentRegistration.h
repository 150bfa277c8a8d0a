#pragma once

#include "Container.h"
#include "DependencyInjectionError.h"
#include "TypeKey.h"

#include <exception>
#include <memory>
#include <string>
#include <tuple>

namespace skyloom {

// Stops the program: a registration could not build its component, which only
// an incomplete set of registrations can cause. Logs "Registering " + name +
// " failed. " + the error's description at critical level first.
[[noreturn]] void failRegistration(const std::string& registeredName, const std::exception& error);

// The dependencies, resolved left to right (as a braced list guarantees).
template <class... Dependencies>
std::tuple<std::shared_ptr<Dependencies>...> resolveInOrder(di::Resolver& resolver, const std::string& registeredName) {
    try {
        return std::tuple{resolver.resolve<Dependencies>()...};
    } catch (const di::DependencyInjectionError& error) {
        failRegistration(registeredName, error);
    }
}

// Registers Implementation under Registered: its factory resolves Dependencies
// in the order given and hands them to the constructor in that order. A
// dependency the container cannot supply stops the program, naming
// `registeredName` (the registered type's name unless given).
template <class Registered, class Implementation, class... Dependencies>
void registerComponent(di::Container& container, di::ObjectScope scope, std::string registeredName = {}) {
    if (registeredName.empty()) {
        registeredName = di::TypeKey::of<Registered>().name;
    }
    container.registerType<Registered>(
        [registeredName](di::Resolver& resolver) -> std::shared_ptr<Registered> {
            auto dependencies = resolveInOrder<Dependencies...>(resolver, registeredName);
            return std::apply(
                [](auto&&... resolved) { return std::make_shared<Implementation>(std::move(resolved)...); },
                std::move(dependencies));
        },
        scope);
}

} // namespace skyloom
