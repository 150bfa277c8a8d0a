#include "Utilities/XmlUtility.h"

#include "Utilities/PropertyListValue.h"

namespace skyloom {

namespace {
constexpr const char* kRootName = "Container";
} // namespace

const XmlUtility& XmlUtility::shared() {
    static const XmlUtility instance;
    return instance;
}

std::string XmlUtility::encodeTree(const nlohmann::json& tree) {
    return PropertyListValue::writeDocument(tree, kRootName);
}

nlohmann::json XmlUtility::decodeTree(const std::string& bytes) {
    return PropertyListValue::readDocument(bytes, kRootName, true);
}

} // namespace skyloom
