/*
 * Implements the file operations over the standard library, with stricter rules for existing
 * folders, occupied move targets and missing items.
 */
#pragma once

#include "Utilities/IFileUtility.h"

namespace skyloom {

// IFileUtility over std::filesystem. Stateless: any thread.
class FileUtility : public IFileUtility {
public:
    std::vector<std::filesystem::path> contentsOfDirectory(const std::filesystem::path& folder,
                                                           DirectoryOptions options) const override;
    // Without intermediate directories an existing folder is an error; with them it is accepted.
    void createDirectory(const std::filesystem::path& folder, bool withIntermediateDirectories) const override;
    void moveItem(const std::filesystem::path& source, const std::filesystem::path& target) const override;
    // Unlike moveItem, does not look at the target first.
    void replaceItem(const std::filesystem::path& source, const std::filesystem::path& target) const override;
    void removeItem(const std::filesystem::path& item) const override;
    // Gives false, not an exception, when the status cannot be read.
    bool fileExists(const std::filesystem::path& item) const override;
    std::chrono::system_clock::time_point modificationDate(const std::filesystem::path& item) const override;
    std::filesystem::path homeDirectory() const override;
};

} // namespace skyloom
