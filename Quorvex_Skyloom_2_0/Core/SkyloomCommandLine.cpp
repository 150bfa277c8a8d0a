/*
 * Finds the client's options by scanning neighbouring pairs of arguments, an option name followed
 * directly by its value. The argument list comes from a replaceable source, which by default
 * splits the kernel's record of the process's command line.
 */
#include "Core/SkyloomCommandLine.h"

#include <fstream>
#include <iterator>

namespace skyloom {

namespace {

constexpr const char* envOption = "--env";
constexpr const char* betaValue = "Beta";
constexpr const char* logOption = "-log";

} // namespace

std::shared_ptr<SkyloomCommandLine> SkyloomCommandLine::shared() {
    static const auto instance = std::make_shared<SkyloomCommandLine>();
    return instance;
}

SkyloomCommandLine::SkyloomCommandLine(ArgumentSource arguments) : fArguments(std::move(arguments)) {}

bool SkyloomCommandLine::isBetaEnvironment() const {
    const auto arguments = fArguments();
    // Starting at 1 keeps i - 1 in range; a list of fewer than two arguments skips the loop.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i - 1] == envOption && arguments[i] == betaValue) {
            return true;
        }
    }
    return false;
}

std::optional<LogLevel> SkyloomCommandLine::commandLineLogLevel() const {
    const auto arguments = fArguments();
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i - 1] != logOption) {
            continue;
        }
        // An unreadable level does not end the search, so the first "-log" with a valid level
        // wins.
        if (const auto level = parseLogLevel(arguments[i])) {
            return level;
        }
    }
    return std::nullopt;
}

std::vector<std::string> SkyloomCommandLine::processArguments() {
    // NUL-separated, each argument as given; the toolkit rearranges only its
    // copy of the argument pointers, never this list.
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string raw{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < raw.size()) {
        const auto end = raw.find('\0', start);
        const auto stop = end == std::string::npos ? raw.size() : end;
        arguments.push_back(raw.substr(start, stop - start));
        // Stepping past the NUL keeps empty arguments but adds none after the final terminator:
        // "a\0\0b\0" yields "a", "" and "b". An unreadable file yields an empty list.
        start = stop + 1;
    }
    return arguments;
}

} // namespace skyloom
