#pragma once

#include <string>

namespace skyloom {

// The translated texts of the question before a running session is left that depend on why it is left: the window
// title and the labels of the end-session and disconnect answers.
struct ViewerLeaveSessionQuestion {
    std::string title;
    std::string endSessionLabel;
    std::string disconnectLabel;
};

} // namespace skyloom
