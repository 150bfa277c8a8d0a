#include "Utilities/JsonUtility.h"

#include <cerrno>
#include <cmath>
#include <fstream>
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
} // namespace

std::string dumpStrict(const nlohmann::json& value) {
    requireFinite(value);
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
}

bool isValidUtf8(const std::string& bytes) {
    try {
        (void)nlohmann::json(bytes).dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

std::string readWholeFile(const std::filesystem::path& path) {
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
