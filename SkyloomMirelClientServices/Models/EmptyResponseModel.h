#pragma once

#include "Models/FieldlessModel.h"

#include <string>

namespace skyloom {

// The answer of the ping route. It has no fields.
struct EmptyResponseModel : FieldlessModel<EmptyResponseModel> {
    std::string description() const;
};

} // namespace skyloom
