#include "Utilities/JsonUtility.h"

#include <cxxabi.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>

namespace skyloom {

const JsonUtility& JsonUtility::shared() {
    static const JsonUtility instance;
    return instance;
}

namespace json_detail {

namespace {
void requireFinite(const nlohmann::json& value) {
    if (value.is_number_float() && !std::isfinite(value.get<double>())) {
        throw std::domain_error("a number that is not finite cannot be written as JSON");
    }
    if (value.is_structured()) {
        for (const auto& element : value) {
            requireFinite(element);
        }
    }
}

// Slashes are written escaped (\/), the form the service has always been sent.
// In compact JSON a slash can only stand inside a text or a key, so escaping
// every one is safe.
std::string escapeSlashes(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const auto character : text) {
        if (character == '/') {
            escaped += '\\';
        }
        escaped += character;
    }
    return escaped;
}
} // namespace

std::string readableTypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                          &std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

std::string dumpStrict(const nlohmann::json& value) {
    requireFinite(value);
    try {
        return escapeSlashes(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict));
    } catch (const nlohmann::json::type_error& error) {
        // 316: a text that is not UTF-8.
        if (error.id == 316) {
            throw NotUtf8Error();
        }
        throw;
    }
}

std::string readWholeFile(const std::filesystem::path& path) {
    // A folder opens like a file here but cannot be read.
    if (std::filesystem::is_directory(path)) {
        throw std::filesystem::filesystem_error("cannot read the file", path,
                                                std::make_error_code(std::errc::is_a_directory));
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::filesystem::filesystem_error("cannot read the file", path,
                                                std::error_code(errno, std::generic_category()));
    }
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

} // namespace json_detail

} // namespace skyloom
