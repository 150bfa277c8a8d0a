/*
 * Writes JSON trees as property-list documents and reads them back, both with one shared root
 * name, so that the writer and the reader cannot drift apart.
 */
#include "Utilities/XmlUtility.h"

#include "Utilities/PropertyListValue.h"

namespace skyloom {

namespace {
constexpr const char* kXmlRootName = "Container";
} // namespace

const XmlUtility& XmlUtility::shared() {
    static const XmlUtility instance;
    return instance;
}

std::string XmlUtility::encodeTree(const nlohmann::json& tree) {
    return PropertyListValue::writeDocument(tree, kXmlRootName);
}

nlohmann::json XmlUtility::decodeTree(const std::string& bytes) {
    return PropertyListValue::readDocument(bytes, kXmlRootName, true);
}

} // namespace skyloom
