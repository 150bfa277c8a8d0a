#include "FileBrowser/FileStorageTableModel.h"

#include "FileBrowser/FileStorageManagerViewController.h"

namespace skyloom {

FileStorageTableModel::FileStorageTableModel(QObject* parent)
    : QAbstractTableModel(parent), fTitles{QStringLiteral("Path"), QStringLiteral("Date Modified"),
                                           QStringLiteral("Size")} {}

void FileStorageTableModel::setItems(std::vector<ProtocolStorageItem> items) {
    beginResetModel();
    fItems = std::move(items);
    endResetModel();
}

int FileStorageTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(fItems.size());
}

int FileStorageTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FileStorageTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const auto& item = fItems[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case PathColumn:
            return QString::fromStdString(FileStorageManagerViewController::getFileName(item.path()));
        case DateColumn:
            return QString::fromStdString(FileStorageManagerViewController::formatDate(item.lastModifiedDate()));
        case SizeColumn:
            return item.itemType() == ProtocolStorageItemType::Directory
                       ? QString()
                       : QString::fromStdString(FileStorageManagerViewController::formatFileSize(item.size()));
        default:
            return {};
        }
    }
    if (role == Qt::TextAlignmentRole && index.column() == SizeColumn) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant FileStorageTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return fTitles[section];
}

void FileStorageTableModel::setColumnTitle(Column column, const QString& title) {
    fTitles[column] = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

} // namespace skyloom
