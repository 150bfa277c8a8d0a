#pragma once

#include "ZentraCocoaError.h"
#include "ZentraCocoaFilestorageItem.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace skyloom::simulator {

// A local folder served as remote storage, from which no path may lead out. Remote paths run from the folder,
// "/"-separated; "" and "/" name the folder itself. Absolute paths, ".." and anything whose real location (links
// followed) lies outside the folder are refused with OutsideStorage; listings leave out links that lead outside.
//
// Threads: no state changes after construction; the file system is its only shared state.
class StreamingInstanceSandbox {
public:
    template <typename T> using Result = std::variant<T, zentra::ZentraCocoaError>;

    // An empty or missing folder serves nothing: every request is refused.
    explicit StreamingInstanceSandbox(const QString& folder);

    bool isServing() const { return !fRoot.isEmpty(); }

    Result<QList<zentra::ZentraCocoaFilestorageItem>> list(const QString& path) const;
    std::optional<zentra::ZentraCocoaError> createFolder(const QString& path) const;
    std::optional<zentra::ZentraCocoaError> move(const QString& path, const QString& destination) const;
    std::optional<zentra::ZentraCocoaError> remove(const QString& path) const;
    // The local path of an existing file.
    Result<QString> file(const QString& path) const;
    // The local path of an existing folder.
    Result<QString> folder(const QString& path) const;
    // The local path for a new entry named name in an existing folder; refused when the name is taken or is no
    // single name ("", ".", "..", separators).
    Result<QString> newEntry(const QString& folderPath, const QString& name) const;

private:
    // The pieces of a path, or why it is refused.
    Result<QStringList> pieces(const QString& path) const;
    // The local path of an existing entry whose real location lies inside.
    Result<QString> existing(const QString& path) const;
    // The local path for a new entry at path: its folder exists inside and its name is free.
    Result<QString> fresh(const QString& path) const;
    bool contains(const QString& canonicalPath) const;

    QString fRoot;
};

} // namespace skyloom::simulator
