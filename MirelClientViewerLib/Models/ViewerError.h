#pragma once

#include <stdexcept>
#include <string>

namespace skyloom {

// The error the viewer library throws; what() is its message.
class ViewerError : public std::runtime_error {
public:
    static ViewerError error(const std::string& message) { return ViewerError(message); }

    const std::string& message() const { return fMessage; }

private:
    explicit ViewerError(const std::string& message) : std::runtime_error(message), fMessage(message) {}

    std::string fMessage;
};

} // namespace skyloom
