#pragma once

#include "Assembler.h"
#include "Assembly.h"
#include "Core/IDependencyResolver.h"

#include <memory>
#include <mutex>

namespace skyloom {

// The composition root: one container holding every component of the
// application, filled from three assemblies, one per code layer. The process
// has one, shared(); until assembleContainer() runs it holds no registrations
// and every resolution fails.
//
// Resolutions happen at start-up and when pages are made, on the main thread;
// the container also serialises them itself, and the swap of the assembler is
// guarded by fMutex.
class AppDependencyProvider : public IDependencyResolver {
public:
    // Registers the resolver itself: always shared().
    class DependencyProviderAssembly : public di::Assembly {
    public:
        void assemble(di::Container& container) override;
    };

    static std::shared_ptr<AppDependencyProvider> shared();

    // A provider around a new, empty container.
    AppDependencyProvider();

    // Replaces the container with one filled from the dependency-provider,
    // service-module and application-module assemblies, in this order.
    void assembleContainer();

    using IDependencyResolver::resolve;
    // Throws di::DependencyInjectionError naming the type when the container
    // cannot supply it.
    std::shared_ptr<void> resolve(const di::TypeKey& type) override;

private:
    std::shared_ptr<di::Assembler> currentAssembler() const;

    mutable std::mutex fMutex;
    std::shared_ptr<di::Assembler> assembler;
};

} // namespace skyloom
