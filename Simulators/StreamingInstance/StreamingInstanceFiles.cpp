/*
 * Answers storage, print and upload requests that the client numbers, and keeps running transfers
 * in two maps keyed by that number. onMessage sends each request to its handler; short ones are
 * answered at once, while downloads and print jobs become entries that a timer-driven pump drains.
 * An upload runs in a fixed order: the announcement creates its entry, onBinary appends chunks to
 * it, and the end message stores the files. Ending a transfer means erasing its entry, so a later
 * message with that number finds nothing and is ignored.
 */
#include "StreamingInstanceFiles.h"

#include "StreamingInstancePrintSpool.h"
#include "StreamingInstanceSandbox.h"
#include "StreamingInstanceSession.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSet>

#include <limits>

namespace skyloom::simulator {

using zentra::ZentraCocoaError;
using zentra::ZentraCocoaErrorCode;
using zentra::ZentraCocoaWireProtocol;
namespace wire = zentra::wire;

StreamingInstanceFiles::StreamingInstanceFiles(StreamingInstanceSession* session,
                                               std::shared_ptr<const StreamingInstanceSandbox> sandbox,
                                               std::shared_ptr<StreamingInstancePrintSpool> spool)
    : StreamingInstanceService(session), logger(LogManager::defaultLogger()), fSandbox(std::move(sandbox)),
      fSpool(std::move(spool)) {
    // A zero interval fires once per turn of the event loop, so other messages get their turn
    // between chunks. The timer starts with the first transfer in startSending and stops in pump
    // when none is left, as it would otherwise spin while idle.
    fPump.setInterval(0);
    connect(&fPump, &QTimer::timeout, this, &StreamingInstanceFiles::pump);
}

// Uploads still open go with fUploads, and their QTemporaryFile objects delete what was written so
// far.
StreamingInstanceFiles::~StreamingInstanceFiles() = default;

// A storage type added here also needs a branch in onStorageRequest; without one, its error stays
// empty there and the request is answered as done.
QStringList StreamingInstanceFiles::handledMessageTypes() const {
    return {wire::kStorageList,     wire::kStorageCreateFolder, wire::kStorageMove,      wire::kStorageDelete,
            wire::kStorageDownload, wire::kStorageUpload,       wire::kStorageUploadEnd, wire::kPrintRetrieve,
            wire::kPrintDiscard,    wire::kTransferCancel};
}

// A request without a number is only logged, since a reply could not name the request it belongs
// to.
void StreamingInstanceFiles::onMessage(const QJsonObject& message) {
    const auto type = ZentraCocoaWireProtocol::typeOf(message);
    const auto requestId = ZentraCocoaWireProtocol::integer(message, wire::kRequestId);
    if (!requestId) {
        LOG_WARNING(logger, "{} without a request number ignored", type.toStdString());
        return;
    }
    const auto resourceId = ZentraCocoaWireProtocol::text(message, wire::kResourceId).value_or(QString());
    if (type == wire::kTransferCancel) {
        LOG_INFO(logger, "Transfer {} cancelled by the client", *requestId);
        // The number may belong to either direction, so both maps are tried; erasing an absent key
        // does nothing. Dropping an upload deletes its temporary files. No reply is sent from
        // here, and chunks still on their way are ignored by onBinary.
        fOutgoing.erase(*requestId);
        fUploads.erase(*requestId);
    } else if (type == wire::kPrintRetrieve) {
        onPrintRetrieve(*requestId, resourceId);
    } else if (type == wire::kPrintDiscard) {
        onPrintDiscard(*requestId, resourceId);
    } else if (type == wire::kStorageUpload) {
        onUpload(*requestId, message);
    } else if (type == wire::kStorageUploadEnd) {
        onUploadEnd(*requestId);
    } else {
        onStorageRequest(type, *requestId, message);
    }
}

QList<quint8> StreamingInstanceFiles::handledBinaryKinds() const {
    return {wire::kFileChunk};
}

// Appends one chunk to an announced file. The chunks of a file must arrive in order and without
// gaps, since the offset is only compared with the bytes received and never used to seek. The
// first bad chunk ends the whole upload with one error reply; later chunks no longer find it and
// pass silently.
void StreamingInstanceFiles::onBinary(const zentra::ZentraCocoaBinaryMessage& message) {
    const auto requestId = ZentraCocoaWireProtocol::integer(message.header, wire::kRequestId);
    // A missing number leads to the end iterator too, so past the check below requestId holds a
    // value.
    const auto upload = requestId ? fUploads.find(*requestId) : fUploads.end();
    if (upload == fUploads.end()) {
        return;
    }
    const auto index =
        ZentraCocoaWireProtocol::unsignedInteger(message.header, wire::kFile, upload->second.files.size() - 1);
    const auto offset =
        ZentraCocoaWireProtocol::unsignedInteger(message.header, wire::kOffset, std::numeric_limits<qint64>::max());
    auto* file = index && !upload->second.files.empty() ? &upload->second.files[*index] : nullptr;
    const auto payloadSize = static_cast<quint64>(message.payload.size());
    // For a file of 100000 bytes with 65536 received, only offset 65536 is accepted, with at most
    // 34464 bytes of payload.
    if (!file || !offset || *offset != file->received || file->received + payloadSize > file->size) {
        // The iterator and the file pointer are invalid after this, so the reply uses only
        // requestId.
        fUploads.erase(upload);
        reply(*requestId, ZentraCocoaError(ZentraCocoaErrorCode::SizeMismatch,
                                           QStringLiteral("The upload's bytes do not fit the announced files")));
        return;
    }
    if (file->temporary->write(message.payload) != message.payload.size()) {
        fUploads.erase(upload);
        reply(*requestId,
              ZentraCocoaError(ZentraCocoaErrorCode::RemoteFileFailed, QStringLiteral("The upload cannot be written")));
        return;
    }
    file->received += payloadSize;
    emit uploadBytesReceived(payloadSize);
}

// Listing and download return early because their answers carry data; the other types share the
// plain success reply at the end.
void StreamingInstanceFiles::onStorageRequest(const QString& type, qint64 requestId, const QJsonObject& message) {
    const auto path = ZentraCocoaWireProtocol::text(message, wire::kPath).value_or(QString());
    if (type == wire::kStorageDownload) {
        onDownload(requestId, path);
        return;
    }
    if (type == wire::kStorageList) {
        auto items = fSandbox->list(path);
        if (const auto* error = std::get_if<ZentraCocoaError>(&items)) {
            refuse(requestId, type, path, *error);
            return;
        }
        QJsonArray encoded;
        for (const auto& item : std::get<QList<zentra::ZentraCocoaFilestorageItem>>(items)) {
            encoded.append(ZentraCocoaWireProtocol::encodeItem(item));
        }
        LOG_INFO(logger, "Listing of \"{}\": {} entries", path.toStdString(), encoded.size());
        reply(requestId, std::nullopt, QJsonObject{{wire::kItems, encoded}});
        return;
    }
    std::optional<ZentraCocoaError> error;
    if (type == wire::kStorageCreateFolder) {
        error = fSandbox->createFolder(path);
    } else if (type == wire::kStorageMove) {
        error = fSandbox->move(path, ZentraCocoaWireProtocol::text(message, wire::kDestination).value_or(QString()));
    } else if (type == wire::kStorageDelete) {
        error = fSandbox->remove(path);
    }
    if (error) {
        refuse(requestId, type, path, *error);
        return;
    }
    LOG_INFO(logger, "{} of \"{}\" done", type.toStdString(), path.toStdString());
    reply(requestId, std::nullopt);
}

void StreamingInstanceFiles::onDownload(qint64 requestId, const QString& path) {
    const auto local = fSandbox->file(path);
    if (const auto* error = std::get_if<ZentraCocoaError>(&local)) {
        refuse(requestId, wire::kStorageDownload, path, *error);
        return;
    }
    auto file = std::make_unique<QFile>(std::get<QString>(local));
    if (!file->open(QIODevice::ReadOnly)) {
        refuse(requestId, wire::kStorageDownload, path,
               ZentraCocoaError(ZentraCocoaErrorCode::RemoteFileFailed, QStringLiteral("%1 cannot be read").arg(path)));
        return;
    }
    // The size is fixed here: pump sends exactly this many bytes, even if the file grows
    // meanwhile, and fails the transfer if it shrinks.
    const auto size = static_cast<quint64>(file->size());
    LOG_INFO(logger, "Sending \"{}\" ({} bytes)", path.toStdString(), size);
    startSending(requestId, std::move(file), size);
}

// The entry is stored only once every announced file has its temporary file. After a refusal the
// local upload goes out of scope and takes the temporaries already created with it. Success gets
// no reply yet; that follows in onUploadEnd.
void StreamingInstanceFiles::onUpload(qint64 requestId, const QJsonObject& message) {
    Upload upload;
    upload.folderPath = ZentraCocoaWireProtocol::text(message, wire::kPath).value_or(QString());
    if (const auto error = prepareUpload(message, upload)) {
        refuse(requestId, wire::kStorageUpload, upload.folderPath, *error);
        return;
    }
    LOG_INFO(logger, "Receiving {} files into \"{}\"", upload.files.size(), upload.folderPath.toStdString());
    fUploads[requestId] = std::move(upload);
}

std::optional<ZentraCocoaError> StreamingInstanceFiles::prepareUpload(const QJsonObject& message,
                                                                      Upload& upload) const {
    const auto folder = fSandbox->folder(upload.folderPath);
    if (const auto* error = std::get_if<ZentraCocoaError>(&folder)) {
        return *error;
    }
    QSet<QString> names;
    for (const auto& value : message.value(wire::kFiles).toArray()) {
        const auto file = value.toObject();
        const auto name = ZentraCocoaWireProtocol::text(file, wire::kName).value_or(QString());
        const auto size =
            ZentraCocoaWireProtocol::unsignedInteger(file, wire::kSize, std::numeric_limits<qint64>::max());
        // Checked before any bytes travel, so that a bad name is refused early; onUploadEnd asks
        // again before storing.
        const auto target = fSandbox->newEntry(upload.folderPath, name);
        if (const auto* error = std::get_if<ZentraCocoaError>(&target)) {
            return *error;
        }
        // Two equal names in one request must be caught here, because no file takes its final name
        // before the upload ends.
        if (!size || names.contains(name)) {
            return ZentraCocoaError(ZentraCocoaErrorCode::InvalidArgument,
                                    QStringLiteral("The upload's file %1 is named twice or has no size").arg(name));
        }
        names.insert(name);
        // Placed in the destination folder so that the final rename stays within one file system
        // and need not copy the data.
        auto temporary =
            std::make_unique<QTemporaryFile>(QDir(std::get<QString>(folder)).filePath(".zentra-upload-XXXXXX"));
        if (!temporary->open()) {
            return ZentraCocoaError(ZentraCocoaErrorCode::RemoteFileFailed,
                                    QStringLiteral("No room for the upload in %1").arg(upload.folderPath));
        }
        upload.files.push_back({name, *size, std::move(temporary), 0});
    }
    if (upload.files.empty()) {
        return ZentraCocoaError(ZentraCocoaErrorCode::InvalidArgument, QStringLiteral("The upload names no file"));
    }
    return std::nullopt;
}

// An unknown number gets no answer: the upload was cancelled, or its failure was already reported
// by onBinary.
void StreamingInstanceFiles::onUploadEnd(qint64 requestId) {
    auto found = fUploads.find(requestId);
    if (found == fUploads.end()) {
        return;
    }
    // Taken out of the map first, so that every return below drops the upload and deletes the
    // temporaries not yet renamed.
    auto upload = std::move(found->second);
    fUploads.erase(found);
    // Every size is checked before the first rename, so one short file keeps all of them from
    // being stored.
    for (const auto& file : upload.files) {
        if (file.received != file.size) {
            reply(requestId, ZentraCocoaError(ZentraCocoaErrorCode::SizeMismatch,
                                              QStringLiteral("%1 arrived incomplete").arg(file.name)));
            return;
        }
    }
    for (auto& file : upload.files) {
        // Asked again because the folder may have changed while the chunks came in.
        const auto target = fSandbox->newEntry(upload.folderPath, file.name);
        if (const auto* error = std::get_if<ZentraCocoaError>(&target)) {
            refuse(requestId, wire::kStorageUpload, upload.folderPath, *error);
            return;
        }
        const auto temporaryPath = file.temporary->fileName();
        // The order matters: the path is read while the object exists, automatic removal is
        // switched off so that reset does not delete the data, and flush reports write errors
        // before reset closes the file.
        file.temporary->setAutoRemove(false);
        const bool flushed = file.temporary->flush();
        file.temporary.reset();
        // QFile::rename never replaces an existing entry.
        if (!flushed || !QFile::rename(temporaryPath, std::get<QString>(target))) {
            // With automatic removal off, nothing else would delete this file.
            QFile::remove(temporaryPath);
            reply(requestId, ZentraCocoaError(ZentraCocoaErrorCode::RemoteFileFailed,
                                              QStringLiteral("%1 cannot be stored").arg(file.name)));
            return;
        }
    }
    LOG_INFO(logger, "{} files stored in \"{}\"", upload.files.size(), upload.folderPath.toStdString());
    reply(requestId, std::nullopt);
}

void StreamingInstanceFiles::onPrintRetrieve(qint64 requestId, const QString& resourceId) {
    const auto pdf = fSpool->job(resourceId);
    if (!pdf) {
        reply(requestId, ZentraCocoaError(ZentraCocoaErrorCode::NotFound,
                                          QStringLiteral("There is no print job %1").arg(resourceId)));
        return;
    }
    auto buffer = std::make_unique<QBuffer>();
    // QBuffer takes new data only while closed, so this comes before open.
    buffer->setData(*pdf);
    buffer->open(QIODevice::ReadOnly);
    LOG_INFO(logger, "Sending print job {} ({} bytes)", resourceId.toStdString(), pdf->size());
    startSending(requestId, std::move(buffer), static_cast<quint64>(pdf->size()));
}

void StreamingInstanceFiles::onPrintDiscard(qint64 requestId, const QString& resourceId) {
    if (!fSpool->discard(resourceId)) {
        reply(requestId, ZentraCocoaError(ZentraCocoaErrorCode::NotFound,
                                          QStringLiteral("There is no print job %1").arg(resourceId)));
        return;
    }
    LOG_INFO(logger, "Print job {} discarded", resourceId.toStdString());
    reply(requestId, std::nullopt);
    emit printJobDiscarded(resourceId);
}

// Only registers the source, which the entry then owns; the first chunk leaves when the timer next
// fires.
void StreamingInstanceFiles::startSending(qint64 requestId, std::unique_ptr<QIODevice> source, quint64 size) {
    fOutgoing[requestId] = Outgoing{std::move(source), size, 0};
    if (!fPump.isActive()) {
        fPump.start();
    }
}

// Gives each transfer one read per turn. A source of 150000 bytes goes out as 65536, 65536 and
// 18928 bytes, with the final reply in the same turn as the last chunk. An empty source sends no
// chunk and gets its reply with size 0 at once.
void StreamingInstanceFiles::pump() {
    for (auto it = fOutgoing.begin(); it != fOutgoing.end();) {
        // Copied, because the replies below are sent after the entry is erased.
        const auto requestId = it->first;
        auto& transfer = it->second;
        const auto chunk =
            transfer.source->read(std::min<qint64>(kChunkSize, static_cast<qint64>(transfer.size - transfer.offset)));
        // Nothing read although bytes are still owed: without this exit the entry would stay in
        // the map and keep the timer running.
        if (chunk.isEmpty() && transfer.offset < transfer.size) {
            it = fOutgoing.erase(it);
            reply(requestId, ZentraCocoaError(ZentraCocoaErrorCode::RemoteFileFailed,
                                              QStringLiteral("The file became shorter while it was sent")));
            continue;
        }
        if (!chunk.isEmpty()) {
            const QJsonObject header{{wire::kRequestId, requestId},
                                     {wire::kFile, 0},
                                     {wire::kOffset, static_cast<qint64>(transfer.offset)},
                                     {wire::kTotal, static_cast<qint64>(transfer.size)}};
            session().sendBinary(ZentraCocoaWireProtocol::encodeBinary(wire::kFileChunk, header, chunk));
            transfer.offset += static_cast<quint64>(chunk.size());
        }
        if (transfer.offset == transfer.size) {
            const auto size = transfer.size;
            it = fOutgoing.erase(it);
            reply(requestId, std::nullopt, QJsonObject{{wire::kSize, static_cast<qint64>(size)}});
            continue;
        }
        ++it;
    }
    if (fOutgoing.empty()) {
        fPump.stop();
    }
}

// Success and failure have the same form; only the presence of the error field tells them apart.
// The type and number are inserted last and replace equal keys in the given fields.
void StreamingInstanceFiles::reply(qint64 requestId, const std::optional<ZentraCocoaError>& error, QJsonObject fields) {
    fields.insert(wire::kType, wire::kReply);
    fields.insert(wire::kRequestId, requestId);
    if (error) {
        fields.insert(wire::kError, ZentraCocoaWireProtocol::encodeError(*error));
    }
    session().send(fields);
}

// For refusals that concern a storage path: besides replying, it logs and emits requestRefused,
// which a bare reply with an error does not.
void StreamingInstanceFiles::refuse(qint64 requestId, const QString& type, const QString& path,
                                    const ZentraCocoaError& error) {
    LOG_WARNING(logger, "{} of \"{}\" refused: {}", type.toStdString(), path.toStdString(),
                error.localizedDescription().toStdString());
    reply(requestId, error);
    emit requestRefused(type, path, error.code());
}

} // namespace skyloom::simulator
