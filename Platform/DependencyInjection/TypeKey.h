#pragma once

#include <string>
#include <typeindex>
#include <typeinfo>

namespace di {

// The readable name of a type without its namespaces ("ISkyloomClientManager"
// for skyloom::ISkyloomClientManager); template arguments keep theirs.
std::string unqualifiedTypeName(const std::type_info& type);

// What registrations are keyed by: the type's identity and its readable name.
struct TypeKey {
    std::type_index index;
    std::string name;

    template <class T> static TypeKey of() {
        return TypeKey{std::type_index(typeid(T)), unqualifiedTypeName(typeid(T))};
    }
};

} // namespace di
