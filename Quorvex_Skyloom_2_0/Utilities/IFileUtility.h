#pragma once

#include <chrono>
#include <filesystem>
#include <vector>

namespace skyloom {

// The file operations of the diagnostics upload. Every failure is thrown as
// std::filesystem::filesystem_error.
class IFileUtility {
public:
    enum class DirectoryOptions { none, skipsHiddenFiles };

    virtual ~IFileUtility() = default;

    // The entries of one folder, not recursive, in the order the folder lists them.
    virtual std::vector<std::filesystem::path> contentsOfDirectory(const std::filesystem::path& folder,
                                                                   DirectoryOptions options) const = 0;
    virtual void createDirectory(const std::filesystem::path& folder, bool withIntermediateDirectories) const = 0;
    // Fails when something already exists at the target.
    virtual void moveItem(const std::filesystem::path& source, const std::filesystem::path& target) const = 0;
    // Moves the item onto the target in one atomic step, replacing a file
    // already there: at every moment the item is at one of the two places.
    virtual void replaceItem(const std::filesystem::path& source, const std::filesystem::path& target) const = 0;
    // A file, or a folder with everything in it; fails when nothing is there.
    virtual void removeItem(const std::filesystem::path& item) const = 0;
    virtual bool fileExists(const std::filesystem::path& item) const = 0;
    virtual std::chrono::system_clock::time_point modificationDate(const std::filesystem::path& item) const = 0;
    // The application home, under which the logging layer keeps its folders.
    virtual std::filesystem::path homeDirectory() const = 0;
};

} // namespace skyloom
