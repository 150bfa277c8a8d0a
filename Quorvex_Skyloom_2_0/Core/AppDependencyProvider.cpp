/*
 * Holds the application's dependency container and answers resolutions from it. Assembly builds a
 * complete new assembler first and then swaps it in, while each resolution works on its own
 * reference to the assembler that was current when it began.
 */
#include "Core/AppDependencyProvider.h"

#include "Core/ApplicationModuleAssembly.h"
#include "Core/ServiceModuleAssembly.h"

namespace skyloom {

void AppDependencyProvider::DependencyProviderAssembly::assemble(di::Container& container) {
    container.registerType<IDependencyResolver>([](di::Resolver&) { return AppDependencyProvider::shared(); });
}

std::shared_ptr<AppDependencyProvider> AppDependencyProvider::shared() {
    static const auto provider = std::make_shared<AppDependencyProvider>();
    return provider;
}

AppDependencyProvider::AppDependencyProvider() : assembler(std::make_shared<di::Assembler>()) {}

void AppDependencyProvider::assembleContainer() {
    auto assembled = std::make_shared<di::Assembler>(
        std::vector<std::shared_ptr<di::Assembly>>{std::make_shared<DependencyProviderAssembly>(),
                                                   std::make_shared<ServiceModuleAssembly>(),
                                                   std::make_shared<ApplicationModuleAssembly>()},
        std::make_shared<di::Container>(di::ObjectScope::graph));
    // The lock covers just the swap. The assemblies have already run, so another thread gets
    // either the old container or the fully registered new one.
    std::lock_guard lock(fMutex);
    assembler = std::move(assembled);
}

std::shared_ptr<void> AppDependencyProvider::resolve(const di::TypeKey& type) {
    return currentAssembler()->resolver().resolve(type);
}

std::shared_ptr<di::Assembler> AppDependencyProvider::currentAssembler() const {
    std::lock_guard lock(fMutex);
    // Returning a copy of the pointer keeps the assembler alive through a resolution even if it is
    // replaced meanwhile, and fMutex is released before the component factories run.
    return assembler;
}

} // namespace skyloom
