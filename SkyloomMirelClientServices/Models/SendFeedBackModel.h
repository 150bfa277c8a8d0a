#pragma once

#include "Models/FieldlessModel.h"

#include <string>

namespace skyloom {

// The answer of the feedback route. It has no fields.
struct SendFeedBackModel : FieldlessModel<SendFeedBackModel> {
    std::string description() const;
};

} // namespace skyloom
