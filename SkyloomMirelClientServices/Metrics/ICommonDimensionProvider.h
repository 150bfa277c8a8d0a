#pragma once

#include "Metrics/WatchtrelClientTypes/Dimension.h"

namespace skyloom {

// The dimensions that every metric carries ahead of its own. Asked afresh for
// every metric, on whichever thread emits it, so it must be safe on any thread.
class ICommonDimensionProvider {
public:
    virtual ~ICommonDimensionProvider() = default;

    virtual WatchtrelClientTypes::Dimensions getCommonDimensions() const = 0;
};

} // namespace skyloom
