#pragma once

#include "Utilities/Acknowledgement.h"

#include <string>
#include <vector>

namespace skyloom {

// Reads a licence list: the property-list resource "<name>.plist", an array
// of dictionaries with the strings "title" and "license". Stateless: any thread.
class AcknowledgementsReader {
public:
    // The application's built-in resources; tests hand in a folder of their own.
    explicit AcknowledgementsReader(std::string resourceFolder = ":/");

    // The entries sorted by title, compared as plain (case-sensitive) text;
    // empty when the resource is missing, unreadable or not such a list.
    std::vector<Acknowledgement> read(const std::string& name) const;

private:
    std::string fResourceFolder;
};

} // namespace skyloom
