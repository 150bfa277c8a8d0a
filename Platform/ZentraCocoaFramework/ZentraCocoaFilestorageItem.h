#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace zentra {

// One entry of the remote storage: its path from the storage's root ("/"-separated), media type, kind, size in bytes
// and time of last change. A value, compared by value.
class ZentraCocoaFilestorageItem {
public:
    enum ItemType : qint32 { ItemTypeFolder = 0, ItemTypeFile = 1 };

    ZentraCocoaFilestorageItem(qint32 itemType, QString path, std::optional<QString> mimeType,
                               std::optional<QDateTime> timestamp, quint64 size);

    qint32 itemType() const { return fItemType; }
    const QString& path() const { return fPath; }
    const std::optional<QString>& mimeType() const { return fMimeType; }
    const std::optional<QDateTime>& timestamp() const { return fTimestamp; }
    quint64 size() const { return fSize; }

    bool operator==(const ZentraCocoaFilestorageItem&) const = default;

private:
    qint32 fItemType;
    QString fPath;
    std::optional<QString> fMimeType;
    std::optional<QDateTime> fTimestamp;
    quint64 fSize;
};

} // namespace zentra
