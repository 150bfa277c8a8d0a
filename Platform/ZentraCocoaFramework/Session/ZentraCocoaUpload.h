#pragma once

#include "ZentraCocoaError.h"

#include <QFile>
#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace zentra {

class ZentraCocoaOutbox;
class ZentraCocoaRequests;

// The sending side of one upload: the local files, read and sent chunk by chunk after the upload request, then the
// end message. The upload paces itself on what the link carries: a chunk is read and handed over only while the
// connection has room for bulk bytes (ZentraCocoaConnection::bulkRoom), no larger than that room, and at most
// kMaxFramesInFlight of them wait to be written out, so a large file never sits in memory as a whole and other
// messages (pings, frame acknowledgements, input, replies) leave right behind the little that waits before them. Each
// written chunk is reported with the bytes it carried and the total of the whole batch, and keeps the request from
// timing out. A file that cannot be read, or that changes its size while it is sent, cancels the request.
//
// Threads: inspected on the caller's thread; every chunk is read and sent on the worker thread, in steps started by
// the socket's progress, so that replies and cancels are heard between chunks.
class ZentraCocoaUpload : public std::enable_shared_from_this<ZentraCocoaUpload> {
public:
    // bytes of this report, total bytes of the batch
    using ProgressHandler = std::function<void(quint64 bytes, quint64 total)>;

    struct Source {
        QString path;
        QString name;
        quint64 size = 0;
    };

    static constexpr qint64 kChunkSize = 64 * 1024;
    static constexpr qint64 kMinChunkSize = 4 * 1024;
    static constexpr int kMaxFramesInFlight = 4;

    // The readable regular files behind the paths, or why they cannot be sent.
    static std::variant<std::vector<Source>, ZentraCocoaError> inspect(const QStringList& paths);
    // {name, size} of each file, for the request.
    static QJsonArray describe(const std::vector<Source>& sources);

    ZentraCocoaUpload(std::shared_ptr<ZentraCocoaRequests> requests, std::shared_ptr<ZentraCocoaOutbox> outbox,
                      std::vector<Source> sources, ProgressHandler progress);

    void begin(qint64 requestId);

private:
    void step();
    // Sends the next chunk of at most maxBytes; false when there is none to send now.
    bool sendNextChunk(qint64 maxBytes);
    void onChunkWritten(quint64 bytes);
    void fail(ZentraCocoaErrorCode code, const QString& text);

    std::shared_ptr<ZentraCocoaRequests> fRequests;
    std::shared_ptr<ZentraCocoaOutbox> fOutbox;
    const std::vector<Source> fSources;
    const ProgressHandler fProgress;
    quint64 fTotal = 0;
    qint64 fRequestId = 0;
    size_t fIndex = 0;
    quint64 fOffset = 0;
    std::unique_ptr<QFile> fFile;
    int fFramesInFlight = 0;
    bool fWaitingForRoom = false;
    bool fEnded = false;
};

} // namespace zentra
