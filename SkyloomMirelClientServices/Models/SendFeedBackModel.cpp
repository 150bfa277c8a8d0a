/*
 * Describes the fieldless feedback answer under its own model name.
 */
#include "Models/SendFeedBackModel.h"

namespace skyloom {

std::string SendFeedBackModel::description() const {
    return describeAsJson(*this, "SendFeedBackModel");
}

} // namespace skyloom
