/*
 * Bundles what is known of a listed entry into one value that is filled once by the constructor,
 * which checks nothing, and then only read.
 */
#pragma once

#include "Storage/ProtocolStorageItemType.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace skyloom {

// One entry of a remote storage folder as the file browser lists it.
// Immutable: any thread.
class ProtocolStorageItem {
public:
    using Timestamp = std::chrono::system_clock::time_point;

    ProtocolStorageItem(std::string path, std::string mimeType, ProtocolStorageItemType itemType,
                        Timestamp lastModifiedDate, std::uint64_t size)
        : fPath(std::move(path)), fMimeType(std::move(mimeType)), fItemType(itemType),
          fLastModifiedDate(lastModifiedDate), fSize(size) {}

    // Returns a reference into this item, so copy the string if it must outlive the item.
    const std::string& path() const { return fPath; }
    const std::string& mimeType() const { return fMimeType; }
    ProtocolStorageItemType itemType() const { return fItemType; }
    Timestamp lastModifiedDate() const { return fLastModifiedDate; }
    std::uint64_t size() const { return fSize; }

private:
    // The fields are not const, which keeps whole items assignable and movable, as containers may
    // need.
    std::string fPath;
    std::string fMimeType;
    ProtocolStorageItemType fItemType;
    Timestamp fLastModifiedDate;
    std::uint64_t fSize;
};

} // namespace skyloom
