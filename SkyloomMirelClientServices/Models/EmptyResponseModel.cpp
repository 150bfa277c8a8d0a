/*
 * Describes the fieldless answer model as JSON, under its type name.
 */
#include "Models/EmptyResponseModel.h"

namespace skyloom {

std::string EmptyResponseModel::description() const {
    return describeAsJson(*this, "EmptyResponseModel");
}

} // namespace skyloom
