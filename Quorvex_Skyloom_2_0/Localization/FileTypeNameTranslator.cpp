#include "Localization/FileTypeNameTranslator.h"

#include <cstring>

namespace skyloom {

namespace {

// Where the catalogs keep the names of the kinds of entries.
constexpr const char* kCatalogContext = "QFileDialog";

} // namespace

QString FileTypeNameTranslator::translate(const char* context, const char* sourceText, const char* disambiguation,
                                          int n) const {
    if (context == nullptr || sourceText == nullptr || std::strcmp(context, providerContext) != 0) {
        return {};
    }
    // The note that tells the platforms' names apart is not in the catalog's entries, which the lookup then finds
    // without it.
    return fCatalog.translate(kCatalogContext, sourceText, disambiguation, n);
}

} // namespace skyloom
