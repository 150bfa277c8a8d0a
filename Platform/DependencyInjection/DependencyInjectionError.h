#pragma once

#include <stdexcept>
#include <string>

namespace di {

// The container could not supply a type: nothing is registered for it, its
// factory produced nothing, or it depends on itself. `dataType` names the type
// that failed; the description reads "Cannot resolve " followed by that name.
class DependencyInjectionError : public std::runtime_error {
public:
    explicit DependencyInjectionError(std::string dataType)
        : std::runtime_error("Cannot resolve " + dataType), fDataType(std::move(dataType)) {}

    const std::string& dataType() const { return fDataType; }

private:
    std::string fDataType;
};

} // namespace di
