#pragma once

#include "Core/ISkyloomCommandLine.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace skyloom {

// Reads the client's options from the process's arguments, the program
// first. The arguments are read afresh on every call, from the list the
// process was started with: the raw list, before the GUI toolkit takes its
// own options out of it. Stateless: any thread.
class SkyloomCommandLine : public ISkyloomCommandLine {
public:
    using ArgumentSource = std::function<std::vector<std::string>()>;

    // The one reader of the process's own arguments.
    static std::shared_ptr<SkyloomCommandLine> shared();

    explicit SkyloomCommandLine(ArgumentSource arguments = processArguments);

    bool isBetaEnvironment() const override;
    std::optional<LogLevel> commandLineLogLevel() const override;

    // The arguments the process was started with, as the kernel keeps them.
    static std::vector<std::string> processArguments();

private:
    ArgumentSource fArguments;
};

} // namespace skyloom
