#pragma once

#include "Session/ZentraCocoaWireProtocol.h"
#include "ZentraCocoaError.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QTemporaryFile;

namespace zentra {

// A file that arrives from the instance in chunks. The bytes go to a temporary file in the target folder, which is
// renamed to the final name only when the instance's reply confirms the size. A file already there is never
// overwritten: the download takes the first free name of "name.ext", "name (1).ext", "name (2).ext" and so on. A
// transfer that fails or is cancelled, or whose size does not match, leaves nothing behind.
//
// Threads: made and prepared on the caller's thread, then used on the worker thread only.
class ZentraCocoaIncomingFile {
public:
    using ProgressHandler = std::function<void(quint64 done, quint64 total)>;

    ZentraCocoaIncomingFile(QString folder, QString name, ProgressHandler progress);
    ~ZentraCocoaIncomingFile();
    ZentraCocoaIncomingFile(const ZentraCocoaIncomingFile&) = delete;
    ZentraCocoaIncomingFile& operator=(const ZentraCocoaIncomingFile&) = delete;

    // Makes the folder when needed.
    std::optional<ZentraCocoaError> prepare() const;
    // Chunks must come in order, each starting where the previous one ended.
    std::optional<ZentraCocoaError> write(const ZentraCocoaBinaryMessage& chunk);
    // With the size the reply announces: the final path, or the error (and nothing left behind).
    std::variant<QString, ZentraCocoaError> finish(quint64 size);
    // The same once the instance's reply is in: its error, or the finish with the size it announces.
    std::variant<QString, ZentraCocoaError> conclude(const std::optional<ZentraCocoaError>& error,
                                                     const QJsonObject& reply);
    // Drops what has arrived.
    void discard();

    // Where the file was put once finished; before that, where it would go if its name is free.
    QString finalPath() const;

    // Whether a local file system can hold the name: at most NAME_MAX bytes in the encoding of file names. A remote
    // system may allow longer names (counted in characters, not bytes).
    static bool fitsLocalFileSystem(const QString& name);

private:
    std::optional<ZentraCocoaError> open();
    // None when moved, else why not.
    std::optional<ZentraCocoaError> moveToFreeName(const QString& temporaryPath);

    const QString fFolder;
    const QString fName;
    const ProgressHandler fProgress;
    std::unique_ptr<QTemporaryFile> fFile;
    quint64 fReceived = 0;
    QString fFinalPath;
};

} // namespace zentra
