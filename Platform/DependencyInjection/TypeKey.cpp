/*
 * Turns type information into the short names that type keys carry, demangling through the C++ ABI
 * and then cutting the namespaces off the front.
 */
#include "TypeKey.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace di {

namespace {

std::string demangled(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    // When demangling fails, the raw name stands in, so the result is still usable.
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

} // namespace

std::string unqualifiedTypeName(const std::type_info& type) {
    const auto name = demangled(type);
    // Only the qualification before the outermost name is dropped.
    const auto templateStart = name.find('<');
    const auto head = name.substr(0, templateStart);
    const auto lastScope = head.rfind("::");
    // a::Box<b::C> becomes Box<b::C>.
    return lastScope == std::string::npos ? name : name.substr(lastScope + 2);
}

} // namespace di
