/*
 * Turns the text of an update feed into items and picks the one to offer. Parsing first finds the
 * prefix that the root element gives the update namespace, because pugixml matches element names
 * as written and resolves no namespaces. Each item's children are then looked up by prefixed name.
 * The items own copies of their strings, so they outlive the XML document, and the choice among
 * them needs no feed.
 */
#include "Appcast.h"

#include "UpdateError.h"
#include "VersionComparator.h"

#include <pugixml.hpp>

#include <cstring>

namespace softwareupdate {

namespace {

// The prefix the document binds to the update namespace, followed by ":".
std::string updatePrefix(const pugi::xml_node& root) {
    for (const auto& attribute : root.attributes()) {
        const std::string name = attribute.name();
        if (name.rfind("xmlns:", 0) == 0 && std::strcmp(attribute.value(), Appcast::updateNamespace) == 0) {
            // Drops the six characters of "xmlns:": an attribute "xmlns:up" gives "up:", so the
            // version is then looked up as "up:version".
            return name.substr(6) + ":";
        }
    }
    throw UpdateError(FeedParseError, "The update feed does not declare the update namespace.");
}

std::string trimmed(const char* text) {
    std::string value(text);
    const auto first = value.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = value.find_last_not_of(" \t\r\n");
    return value.substr(first, last - first + 1);
}

// A missing child reads as empty text in pugixml, so absent, empty and blank elements all give no
// value.
std::optional<std::string> childText(const pugi::xml_node& item, const std::string& name) {
    const auto text = trimmed(item.child(name.c_str()).text().get());
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

} // namespace

std::vector<AppcastItem> Appcast::parse(const std::string& xml) {
    pugi::xml_document document;
    const auto result = document.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        throw UpdateError(FeedParseError,
                          std::string("The update feed is not well-formed XML: ") + result.description());
    }
    const auto root = document.child("rss");
    const auto channel = root.child("channel");
    if (!root || !channel) {
        throw UpdateError(FeedParseError, "The update feed has no RSS channel.");
    }
    const auto prefix = updatePrefix(root);
    std::vector<AppcastItem> items;
    for (const auto& node : channel.children("item")) {
        const auto version = childText(node, prefix + "version");
        if (!version) {
            continue;
        }
        AppcastItem item;
        item.versionString = *version;
        item.displayVersionString = childText(node, prefix + "shortVersionString").value_or(*version);
        item.title = childText(node, "title").value_or("");
        item.releaseNotesURL = childText(node, prefix + "releaseNotesLink");
        item.infoURL = childText(node, "link");
        items.push_back(std::move(item));
    }
    return items;
}

std::optional<AppcastItem> Appcast::bestUpdate(const std::vector<AppcastItem>& items,
                                               const std::string& currentVersion) {
    std::optional<AppcastItem> best;
    for (const auto& item : items) {
        // The bar rises with each item taken: from 1.0, the items 1.1, 1.3, 1.2 leave 1.3. Of
        // equal versions the first in the feed stays, since only a higher one replaces it.
        const auto& floor = best ? best->versionString : currentVersion;
        if (VersionComparator::compare(item.versionString, floor) > 0) {
            best = item;
        }
    }
    return best;
}

} // namespace softwareupdate
