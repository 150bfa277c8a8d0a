#pragma once

#include "Logging/LogLevel.h"

#include <optional>

namespace skyloom {

// The two options the client takes on its command line, read afresh from the
// process's arguments on every call.
class ISkyloomCommandLine {
public:
    virtual ~ISkyloomCommandLine() = default;

    // "--env" immediately followed by "Beta".
    virtual bool isBetaEnvironment() const = 0;
    // The level named by the argument after "-log"; none when no "-log" is
    // followed by a level name.
    virtual std::optional<LogLevel> commandLineLogLevel() const = 0;
};

} // namespace skyloom
