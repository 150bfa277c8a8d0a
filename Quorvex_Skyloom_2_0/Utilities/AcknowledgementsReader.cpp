/*
 * Loads a licence list from a property-list resource and returns it in title order. The document
 * is parsed to JSON, checked entry by entry and then sorted; a failed open, parse or check gives
 * an empty list.
 */
#include "Utilities/AcknowledgementsReader.h"

#include "Utilities/ApplicationResources.h"
#include "Utilities/PropertyListValue.h"

#include <QFile>

#include <algorithm>

namespace skyloom {

namespace {

std::vector<Acknowledgement> decoded(const nlohmann::json& list) {
    if (!list.is_array()) {
        return {};
    }
    std::vector<Acknowledgement> entries;
    for (const auto& entry : list) {
        // One bad entry rejects the whole list. The presence tests come first because operator[]
        // on a const object must not be given a missing key.
        if (!entry.is_object() || !entry.contains("title") || !entry.contains("license") ||
            !entry["title"].is_string() || !entry["license"].is_string()) {
            return {};
        }
        entries.push_back({entry["title"].get<std::string>(), entry["license"].get<std::string>()});
    }
    return entries;
}

} // namespace

AcknowledgementsReader::AcknowledgementsReader(std::string resourceFolder)
    : fResourceFolder(std::move(resourceFolder)) {}

std::vector<Acknowledgement> AcknowledgementsReader::read(const std::string& name) const {
    ApplicationResources::initialize();
    QFile file(QString::fromStdString(fResourceFolder + name + ".plist"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const auto bytes = file.readAll();
    std::vector<Acknowledgement> entries;
    try {
        // The view borrows the memory of bytes, which therefore has to outlive this call.
        entries = decoded(PropertyListValue::readDocument(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), "plist", false));
    } catch (const std::invalid_argument&) {
        return {};
    }
    // Entries with equal titles keep their order from the file.
    std::stable_sort(entries.begin(), entries.end(), [](const Acknowledgement& left, const Acknowledgement& right) {
        return left.title < right.title;
    });
    return entries;
}

} // namespace skyloom
