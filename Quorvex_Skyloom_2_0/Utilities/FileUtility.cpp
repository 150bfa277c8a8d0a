/*
 * Carries out file operations through std::filesystem and adds checks where the library would
 * report no error. Those checks throw the same exception type as the library's own failures, so
 * callers handle one kind; the existence query is the exception and answers false instead.
 */
#include "Utilities/FileUtility.h"

#include "Logging/LogManager.h"

namespace skyloom {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* what, const fs::path& path, std::errc error) {
    throw fs::filesystem_error(what, path, std::make_error_code(error));
}

} // namespace

std::vector<fs::path> FileUtility::contentsOfDirectory(const fs::path& folder, DirectoryOptions options) const {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const auto name = entry.path().filename().string();
        // Hidden means a leading dot in the name, whatever attributes the platform keeps.
        if (options == DirectoryOptions::skipsHiddenFiles && name.rfind('.', 0) == 0) {
            continue;
        }
        entries.push_back(entry.path());
    }
    return entries;
}

void FileUtility::createDirectory(const fs::path& folder, bool withIntermediateDirectories) const {
    if (withIntermediateDirectories) {
        fs::create_directories(folder);
        return;
    }
    // create_directory returns false without an error when the folder is already there, so that
    // case is turned into file_exists. The branch above accepts an existing folder.
    if (!fs::create_directory(folder)) {
        fail("cannot create folder", folder, std::errc::file_exists);
    }
}

void FileUtility::moveItem(const fs::path& source, const fs::path& target) const {
    // symlink_status looks at the link itself, so a dangling link at the target also counts as
    // occupied. A plain rename could replace it.
    if (fs::exists(fs::symlink_status(target))) {
        fail("cannot move onto an existing item", target, std::errc::file_exists);
    }
    fs::rename(source, target);
}

void FileUtility::replaceItem(const fs::path& source, const fs::path& target) const {
    fs::rename(source, target);
}

void FileUtility::removeItem(const fs::path& item) const {
    // remove_all merely returns 0 for a missing item, hence the explicit failure.
    if (!fs::exists(fs::symlink_status(item))) {
        fail("cannot remove", item, std::errc::no_such_file_or_directory);
    }
    fs::remove_all(item);
}

bool FileUtility::fileExists(const fs::path& item) const {
    std::error_code error;
    // Follows links, so a dangling one counts as absent here, unlike in moveItem.
    return fs::exists(item, error);
}

std::chrono::system_clock::time_point FileUtility::modificationDate(const fs::path& item) const {
    const auto systemTime = std::chrono::file_clock::to_sys(fs::last_write_time(item));
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(systemTime);
}

fs::path FileUtility::homeDirectory() const {
    return LogManager::homeDirectory();
}

} // namespace skyloom
