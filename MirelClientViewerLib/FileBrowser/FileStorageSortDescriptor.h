#pragma once

#include <string>

namespace skyloom {

// One key of the file table's sort order: "path", "date" or "size", and its direction. The table holds a list of
// them, the most recently chosen first; later ones break the ties of earlier ones.
struct FileStorageSortDescriptor {
    std::string key;
    bool ascending = true;

    bool operator==(const FileStorageSortDescriptor&) const = default;
};

} // namespace skyloom
