#pragma once

#include "Utilities/NestingTooDeepError.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace skyloom {

// Code that reads, copies or writes a value tree recurses once per level, so a
// document from outside nested deeply enough would run the thread out of
// stack. Readers of outside input refuse anything deeper than this.
class NestingLimit {
public:
    static constexpr int kMaximumDepth = 512;

    // Fails with NestingTooDeepError when a container at `depth` (1 for the
    // outermost) lies beyond the limit.
    static void check(int depth);
    // The JSON text's value; fails with NestingTooDeepError when it nests too
    // deeply and with nlohmann::json::parse_error when it is not JSON.
    static nlohmann::json parseJson(std::string_view text);
};

} // namespace skyloom
