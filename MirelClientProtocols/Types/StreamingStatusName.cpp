/*
 * Looks up a streaming status name by its number, checking the range before indexing.
 */
#include "Types/StreamingStatusName.h"

#include <array>

namespace skyloom {

std::string_view streamingStatusName(std::uint32_t zentraStatus) {
    // The position is the status number, so 4 gives "ATTACHED" and 7 gives "UNKNOWN".
    static constexpr std::array<std::string_view, 7> kNames{"NOTAVAILABLE", "BUSY",      "AVAILABLE", "ATTACHING",
                                                            "ATTACHED",     "DETACHING", "ACTIVE"};
    if (zentraStatus >= kNames.size()) {
        return "UNKNOWN";
    }
    return kNames[zentraStatus];
}

} // namespace skyloom
