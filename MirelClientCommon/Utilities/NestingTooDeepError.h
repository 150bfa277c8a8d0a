#pragma once

#include <stdexcept>

namespace skyloom {

// Outside input nested deeper than NestingLimit allows.
class NestingTooDeepError : public std::runtime_error {
public:
    NestingTooDeepError();
};

} // namespace skyloom
