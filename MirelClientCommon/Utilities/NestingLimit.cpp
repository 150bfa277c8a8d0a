#include "Utilities/NestingLimit.h"

namespace skyloom {

void NestingLimit::check(int depth) {
    if (depth > kMaximumDepth) {
        throw NestingTooDeepError();
    }
}

nlohmann::json NestingLimit::parseJson(std::string_view text) {
    // The parser itself keeps its levels on the heap; the callback sees how
    // many containers enclose each one that opens.
    return nlohmann::json::parse(text, [](int enclosing, nlohmann::json::parse_event_t event, nlohmann::json&) {
        if (event == nlohmann::json::parse_event_t::object_start ||
            event == nlohmann::json::parse_event_t::array_start) {
            check(enclosing + 1);
        }
        return true;
    });
}

} // namespace skyloom
