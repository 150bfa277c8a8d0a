#pragma once

#include <exception>
#include <string>

namespace skyloom {

// The text of a caught failure for the log: the exception's description, or
// "unknown error" for anything that is not a std::exception.
std::string describeFailure(const std::exception_ptr& failure);

} // namespace skyloom
