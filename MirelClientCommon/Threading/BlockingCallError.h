#pragma once

#include <stdexcept>
#include <string>

namespace skyloom {

// A call that waits for another thread was made on the main thread and refused.
class BlockingCallError : public std::logic_error {
public:
    explicit BlockingCallError(const std::string& operation)
        : std::logic_error(operation + " waits for another thread and cannot be called on the main thread") {}
};

} // namespace skyloom
