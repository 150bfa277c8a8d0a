/*
 * Serves a flat list of storage entries to a Qt view as a three-column table. The owner replaces
 * the whole list through setItems, and data answers each cell query from it, with displayText
 * turning an entry into the text of one column. A name edit needs flags to offer the cell as
 * editable, then setData passes the entry's path and the typed text to the owner's handler. The
 * stored rows change only when the owner calls setItems again.
 */
#include "FileBrowser/FileStorageTableModel.h"

#include "FileBrowser/FileStorageManagerViewController.h"

#include <QApplication>
#include <QStyle>

namespace skyloom {

namespace {

const QString kNoValue = QStringLiteral("--");

bool isFolder(const ProtocolStorageItem& item) {
    return item.itemType() == ProtocolStorageItemType::Directory;
}

} // namespace

FileStorageTableModel::FileStorageTableModel(QObject* parent)
    : QAbstractTableModel(parent), fTitles{QStringLiteral("Name"), QStringLiteral("Date Modified"),
                                           QStringLiteral("Size")} {}

void FileStorageTableModel::setItems(std::vector<ProtocolStorageItem> items) {
    // The reset pair must enclose the swap: it tells attached views to drop their indexes and
    // selection, which would otherwise point into the old rows.
    beginResetModel();
    fItems = std::move(items);
    endResetModel();
}

std::string FileStorageTableModel::sortKey(int column) {
    switch (column) {
    case PathColumn:
        return "path";
    case DateColumn:
        return "date";
    case SizeColumn:
        return "size";
    default:
        return {};
    }
}

int FileStorageTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : static_cast<int>(fItems.size());
}

int FileStorageTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FileStorageTableModel::displayText(const ProtocolStorageItem& item, int column) const {
    switch (column) {
    case PathColumn:
        // Only the file name is shown, while the full path stays in the item for setData to
        // report.
        return QString::fromStdString(FileStorageManagerViewController::getFileName(item.path()));
    case DateColumn:
        return isFolder(item)
                   ? kNoValue
                   : QString::fromStdString(FileStorageManagerViewController::formatDate(item.lastModifiedDate()));
    case SizeColumn:
        if (isFolder(item)) {
            return kNoValue;
        }
        return QString::fromStdString(fSizeFormatter ? fSizeFormatter(item.size())
                                                     : FileStorageManagerViewController::formatFileSize(item.size()));
    default:
        return {};
    }
}

QVariant FileStorageTableModel::data(const QModelIndex& index, int role) const {
    // Rejecting rows past the end keeps the vector access below in bounds; an empty list rejects
    // every index.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const auto& item = fItems[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // The edit role shares the display text, so the editor opens with the current name.
        return displayText(item, index.column());
    case Qt::DecorationRole:
        if (index.column() != PathColumn) {
            return {};
        }
        return QApplication::style()->standardIcon(isFolder(item) ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
    case Qt::TextAlignmentRole:
        if (index.column() == SizeColumn) {
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        }
        return {};
    default:
        return {};
    }
}

bool FileStorageTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // An invalid index has column -1, so the column test refuses it before the row is used.
    if (role != Qt::EditRole || index.column() != PathColumn || index.row() >= rowCount() || !fNameEdited) {
        return false;
    }
    // The handler may replace the rows; it gets a copy of the path.
    const auto path = fItems[static_cast<size_t>(index.row())].path();
    fNameEdited(path, value.toString().toStdString());
    // True means the edit was handed over, not that the entry was renamed.
    return true;
}

Qt::ItemFlags FileStorageTableModel::flags(const QModelIndex& index) const {
    auto flags = QAbstractTableModel::flags(index);
    if (fNameEditable && index.column() == PathColumn) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

QVariant FileStorageTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The section range check guards the title array; other roles and the vertical header get Qt's
    // defaults.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return fTitles[section];
}

// The column must be a real one: ColumnCount is also an enumerator and would index past the
// titles.
void FileStorageTableModel::setColumnTitle(Column column, const QString& title) {
    fTitles[column] = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

} // namespace skyloom
