/*
 * Builds the XML text of an update feed from a list of entries, for tests that parse it or serve
 * it. Values go in unescaped, so callers must pass text that is already valid inside XML.
 */
#pragma once

#include <string>
#include <vector>

namespace skyloom::test {

// An empty URL means that its element is left out of the item; the version is written even when
// empty.
struct FeedEntry {
    std::string version;
    std::string releaseNotesUrl;
    std::string releasePageUrl;
};

// An update feed offering the given versions.
inline std::string feedOffering(const std::vector<FeedEntry>& entries) {
    std::string xml = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:up="urn:skyloom:update"><channel><title>Skyloom</title>)";
    for (const auto& entry : entries) {
        xml += "<item><title>Skyloom " + entry.version + "</title><up:version>" + entry.version + "</up:version>";
        if (!entry.releaseNotesUrl.empty()) {
            xml += "<up:releaseNotesLink>" + entry.releaseNotesUrl + "</up:releaseNotesLink>";
        }
        if (!entry.releasePageUrl.empty()) {
            xml += "<link>" + entry.releasePageUrl + "</link>";
        }
        xml += "</item>";
    }
    return xml + "</channel></rss>";
}

} // namespace skyloom::test
