#pragma once

#include "StreamingInstanceService.h"
#include "Logging/LogManager.h"
#include "ZentraCocoaError.h"

#include <QIODevice>
#include <QTemporaryFile>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace skyloom::simulator {

class StreamingInstancePrintSpool;
class StreamingInstanceSandbox;

// The file work of one session: the requests on the remote storage (through the sandbox, which refuses every path
// that leaves it) and on print jobs (through the spool). Downloads and print jobs go out in chunks, a chunk of each
// transfer per turn of the event loop, followed by the reply with the size; uploads come in as chunks into hidden
// temporary files in the destination folder, which take their names only when every file arrived whole, and never
// replace an entry. A cancelled transfer is dropped with whatever it had written.
//
// Threads: lives on the server's thread, as a child of its session.
class StreamingInstanceFiles : public StreamingInstanceService {
    Q_OBJECT
public:
    static constexpr qint64 kChunkSize = 64 * 1024;

    StreamingInstanceFiles(StreamingInstanceSession* session, std::shared_ptr<const StreamingInstanceSandbox> sandbox,
                           std::shared_ptr<StreamingInstancePrintSpool> spool);
    ~StreamingInstanceFiles() override;

    QStringList handledMessageTypes() const override;
    void onMessage(const QJsonObject& message) override;
    QList<quint8> handledBinaryKinds() const override;
    void onBinary(const zentra::ZentraCocoaBinaryMessage& message) override;

signals:
    void printJobDiscarded(const QString& resourceId);
    void requestRefused(const QString& type, const QString& path, qint64 code);
    // The bytes of one upload chunk taken in.
    void uploadBytesReceived(quint64 bytes);

private:
    struct Outgoing {
        std::unique_ptr<QIODevice> source;
        quint64 size = 0;
        quint64 offset = 0;
    };
    struct IncomingFile {
        QString name;
        quint64 size = 0;
        std::unique_ptr<QTemporaryFile> temporary;
        quint64 received = 0;
    };
    struct Upload {
        QString folderPath;
        std::vector<IncomingFile> files;
    };

    void onStorageRequest(const QString& type, qint64 requestId, const QJsonObject& message);
    void onDownload(qint64 requestId, const QString& path);
    void onUpload(qint64 requestId, const QJsonObject& message);
    std::optional<zentra::ZentraCocoaError> prepareUpload(const QJsonObject& message, Upload& upload) const;
    void onUploadEnd(qint64 requestId);
    void onPrintRetrieve(qint64 requestId, const QString& resourceId);
    void onPrintDiscard(qint64 requestId, const QString& resourceId);
    void startSending(qint64 requestId, std::unique_ptr<QIODevice> source, quint64 size);
    void pump();
    void reply(qint64 requestId, const std::optional<zentra::ZentraCocoaError>& error, QJsonObject fields = {});
    void refuse(qint64 requestId, const QString& type, const QString& path, const zentra::ZentraCocoaError& error);

    LoggerPtr logger;
    std::shared_ptr<const StreamingInstanceSandbox> fSandbox;
    std::shared_ptr<StreamingInstancePrintSpool> fSpool;
    std::map<qint64, Outgoing> fOutgoing;
    std::map<qint64, Upload> fUploads;
    QTimer fPump;
};

} // namespace skyloom::simulator
