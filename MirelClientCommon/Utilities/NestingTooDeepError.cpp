/*
 * Takes the number in the message from kMaximumDepth, so the text follows a changed limit.
 */
#include "Utilities/NestingTooDeepError.h"

#include "Utilities/NestingLimit.h"

#include <string>

namespace skyloom {

NestingTooDeepError::NestingTooDeepError()
    : std::runtime_error("the value is nested more than " + std::to_string(NestingLimit::kMaximumDepth) +
                         " levels deep") {}

} // namespace skyloom
