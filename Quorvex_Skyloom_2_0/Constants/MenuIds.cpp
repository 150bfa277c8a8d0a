/*
 * Searches the short list of standard actions from front to back.
 */
#include "Constants/MenuIds.h"

#include <algorithm>

namespace skyloom {

bool MenuIds::isStandardAction(const std::string& id) {
    return std::find(standardActionIds.begin(), standardActionIds.end(), id) != standardActionIds.end();
}

} // namespace skyloom
