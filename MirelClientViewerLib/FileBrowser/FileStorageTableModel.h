#pragma once

#include "Storage/ProtocolStorageItem.h"

#include <QAbstractTableModel>

#include <vector>

namespace skyloom {

// The rows of the remote file table: name, date and size of each entry, in the order given. Main thread.
class FileStorageTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { PathColumn = 0, DateColumn = 1, SizeColumn = 2, ColumnCount = 3 };

    explicit FileStorageTableModel(QObject* parent = nullptr);

    void setItems(std::vector<ProtocolStorageItem> items);
    const std::vector<ProtocolStorageItem>& items() const { return fItems; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void setColumnTitle(Column column, const QString& title);

private:
    std::vector<ProtocolStorageItem> fItems;
    QString fTitles[ColumnCount];
};

} // namespace skyloom
