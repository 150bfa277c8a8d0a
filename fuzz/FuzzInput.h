#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace skyloom::fuzz {

// The fuzzer's bytes as the first byte, which chooses what to exercise, and
// the rest, which is the outside input itself.
struct FuzzInput {
    std::uint8_t selector = 0;
    std::string rest;

    static FuzzInput of(const std::uint8_t* data, std::size_t size) {
        if (size == 0) {
            return {};
        }
        return {data[0], std::string(reinterpret_cast<const char*>(data) + 1, size - 1)};
    }

    // The rest split at its first line break; all of it when there is none.
    std::pair<std::string, std::string> twoLines() const {
        const auto lineBreak = rest.find('\n');
        if (lineBreak == std::string::npos) {
            return {rest, std::string()};
        }
        return {rest.substr(0, lineBreak), rest.substr(lineBreak + 1)};
    }
};

} // namespace skyloom::fuzz
