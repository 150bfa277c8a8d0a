#pragma once

#include "Storage/ProtocolStorageItem.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace skyloom {

// The rows of the remote file table: name, date and size of each entry, in the order given. Folders show "--" for
// date and size. The name column can be made editable; an edited name goes to the handler with the path of the
// entry whose name was edited, and the rows stay as they are until the owner gives new ones. Main thread.
class FileStorageTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { PathColumn = 0, DateColumn = 1, SizeColumn = 2, ColumnCount = 3 };
    using NameEditedHandler = std::function<void(const std::string& path, const std::string& name)>;

    explicit FileStorageTableModel(QObject* parent = nullptr);

    void setItems(std::vector<ProtocolStorageItem> items);
    const std::vector<ProtocolStorageItem>& items() const { return fItems; }
    void setNameEditable(bool editable) { fNameEditable = editable; }
    bool isNameEditable() const { return fNameEditable; }
    void setNameEditedHandler(NameEditedHandler handler) { fNameEdited = std::move(handler); }
    // How a file's size reads in the user's language.
    using SizeFormatter = std::function<std::string(std::uint64_t size)>;
    void setSizeFormatter(SizeFormatter formatter) { fSizeFormatter = std::move(formatter); }
    // The sort key of a column: "path", "date" or "size".
    static std::string sortKey(int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void setColumnTitle(Column column, const QString& title);

private:
    QVariant displayText(const ProtocolStorageItem& item, int column) const;

    std::vector<ProtocolStorageItem> fItems;
    QString fTitles[ColumnCount];
    bool fNameEditable = false;
    SizeFormatter fSizeFormatter;
    NameEditedHandler fNameEdited;
};

} // namespace skyloom
