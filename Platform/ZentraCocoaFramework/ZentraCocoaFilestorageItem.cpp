/*
 * Builds a storage entry by moving the caller's strings and time into its fields; nothing is
 * checked, not even the item type.
 */
#include "ZentraCocoaFilestorageItem.h"

namespace zentra {

ZentraCocoaFilestorageItem::ZentraCocoaFilestorageItem(qint32 itemType, QString path, std::optional<QString> mimeType,
                                                       std::optional<QDateTime> timestamp, quint64 size)
    : fItemType(itemType), fPath(std::move(path)), fMimeType(std::move(mimeType)), fTimestamp(std::move(timestamp)),
      fSize(size) {}

} // namespace zentra
