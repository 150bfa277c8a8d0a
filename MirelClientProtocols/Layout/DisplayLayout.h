#pragma once

#include "Layout/DisplayHead.h"

#include <memory>
#include <vector>

namespace skyloom {

// The heads of the remote desktop, in the order given to and received from the
// framework. Compared by identity; owned by the main thread.
class DisplayLayout {
public:
    explicit DisplayLayout(std::vector<std::shared_ptr<DisplayHead>> heads) : heads(std::move(heads)) {}

    std::vector<std::shared_ptr<DisplayHead>> heads;
};

} // namespace skyloom
