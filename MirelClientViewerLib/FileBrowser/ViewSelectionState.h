#pragma once

namespace skyloom {

// What the file table's selection holds, for the actions that depend on it.
struct ViewSelectionState {
    bool hasOnlyFiles = false;
    bool hasSingleDirectory = false;
    bool singleSelection = false;
    bool noSelection = true;

    bool operator==(const ViewSelectionState&) const = default;
};

} // namespace skyloom
