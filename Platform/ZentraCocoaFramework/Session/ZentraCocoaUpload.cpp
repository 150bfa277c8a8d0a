/*
 * Sends local files as a run of binary chunks that belong to one pending request. inspect() and
 * describe() prepare the list of files; begin() then moves the work to the worker thread, where
 * step() hands over chunks until too many are in flight or the connection has no room. Each
 * written chunk, or new room, calls step() again, so the upload drives itself without blocking the
 * thread. The state of the transfer has no lock and must be touched on the worker thread only.
 */
#include "Session/ZentraCocoaUpload.h"

#include "Session/ZentraCocoaOutbox.h"
#include "Session/ZentraCocoaRequests.h"
#include "Session/ZentraCocoaWireProtocol.h"
#include "Session/ZentraCocoaWorkerThread.h"

#include <QFileInfo>

#include <algorithm>
#include <numeric>

namespace zentra {

std::variant<std::vector<ZentraCocoaUpload::Source>, ZentraCocoaError>
ZentraCocoaUpload::inspect(const QStringList& paths) {
    if (paths.isEmpty()) {
        return ZentraCocoaError(ZentraCocoaErrorCode::InvalidArgument, QStringLiteral("No file to upload was given"));
    }
    std::vector<Source> sources;
    // One unusable path fails the whole list, so no upload starts with part of its files.
    for (const auto& path : paths) {
        const QFileInfo info(path);
        if (!info.isFile() || !info.isReadable()) {
            return ZentraCocoaError(ZentraCocoaErrorCode::LocalFileFailed,
                                    QStringLiteral("%1 is no readable file").arg(path));
        }
        sources.push_back({info.absoluteFilePath(), info.fileName(), static_cast<quint64>(info.size())});
    }
    return sources;
}

QJsonArray ZentraCocoaUpload::describe(const std::vector<Source>& sources) {
    QJsonArray files;
    for (const auto& source : sources) {
        files.append(QJsonObject{{wire::kName, source.name}, {wire::kSize, static_cast<qint64>(source.size)}});
    }
    return files;
}

ZentraCocoaUpload::ZentraCocoaUpload(std::shared_ptr<ZentraCocoaRequests> requests,
                                     std::shared_ptr<ZentraCocoaOutbox> outbox, std::vector<Source> sources,
                                     ProgressHandler progress)
    : fRequests(std::move(requests)), fOutbox(std::move(outbox)), fSources(std::move(sources)),
      fProgress(std::move(progress)),
      fTotal(std::accumulate(fSources.begin(), fSources.end(), quint64{0},
                             [](quint64 sum, const Source& source) { return sum + source.size; })) {}

void ZentraCocoaUpload::begin(qint64 requestId) {
    fRequestId = requestId;
    // The callbacks hold a shared pointer to the upload, which keeps it alive while one of them is
    // waiting, even if its creator lets go of it.
    ZentraCocoaWorkerThread::post([self = shared_from_this()] { self->step(); });
}

void ZentraCocoaUpload::step() {
    if (fEnded || !fRequests->isPending(fRequestId)) {
        return;
    }
    while (fFramesInFlight < kMaxFramesInFlight) {
        const auto room = fOutbox->bulkRoom();
        if (!room) {
            // The connection is gone; the request fails with it.
            break;
        }
        if (*room < kMinChunkSize) {
            // One waiting callback is enough: step() also runs after each written chunk and would
            // otherwise register another every time. Once all files are handed over, no room is
            // needed.
            if (fIndex < fSources.size() && !fWaitingForRoom) {
                fWaitingForRoom = fOutbox->whenBulkRoom([self = shared_from_this()] {
                    self->fWaitingForRoom = false;
                    self->step();
                });
            }
            break;
        }
        if (!sendNextChunk(std::min(kChunkSize, *room))) {
            break;
        }
    }
    if (fIndex == fSources.size() && !fEnded) {
        // Text and binary frames leave in order, so the end follows the last chunk without waiting for it.
        fEnded = true;
        fOutbox->send(QJsonObject{{wire::kType, wire::kStorageUploadEnd}, {wire::kRequestId, fRequestId}});
    }
}

bool ZentraCocoaUpload::sendNextChunk(qint64 maxBytes) {
    if (fIndex == fSources.size()) {
        return false;
    }
    const auto& source = fSources[fIndex];
    if (!fFile) {
        fFile = std::make_unique<QFile>(source.path);
        if (!fFile->open(QIODevice::ReadOnly)) {
            fail(ZentraCocoaErrorCode::LocalFileFailed, QStringLiteral("%1 cannot be read").arg(source.path));
            return false;
        }
    }
    const auto chunk = fFile->read(static_cast<qint64>(std::min<quint64>(maxBytes, source.size - fOffset)));
    // The size is the one inspect() saw. If 100 bytes were announced and the file now has 60, the
    // read after those 60 returns nothing and fails the check below; if it has grown to 130, the
    // file is not at its end after byte 100 and fails too.
    const bool atEnd = fOffset + static_cast<quint64>(chunk.size()) == source.size;
    if ((chunk.isEmpty() && source.size > fOffset) || (atEnd && !fFile->atEnd())) {
        fail(ZentraCocoaErrorCode::SizeMismatch, QStringLiteral("%1 changed while it was sent").arg(source.path));
        return false;
    }
    // An empty file sends no chunk and takes up no place in flight; it passes straight on to the
    // next index, and the receiver knows of it only from the list describe() made.
    if (!chunk.isEmpty()) {
        const QJsonObject header{{wire::kRequestId, fRequestId},
                                 {wire::kFile, static_cast<qint64>(fIndex)},
                                 {wire::kOffset, static_cast<qint64>(fOffset)},
                                 {wire::kTotal, static_cast<qint64>(source.size)}};
        const auto bytes = static_cast<quint64>(chunk.size());
        const bool handedOver =
            fOutbox->sendBinary(ZentraCocoaWireProtocol::encodeBinary(wire::kFileChunk, header, chunk),
                                [self = shared_from_this(), bytes] { self->onChunkWritten(bytes); });
        if (!handedOver) {
            // The connection is gone; the request fails with it.
            return false;
        }
        ++fFramesInFlight;
        // Advances on handing over, not on writing, so the next chunk can be read while this one
        // is still in flight.
        fOffset += bytes;
    }
    if (fOffset == source.size) {
        fFile.reset();
        fOffset = 0;
        ++fIndex;
    }
    return true;
}

void ZentraCocoaUpload::onChunkWritten(quint64 bytes) {
    --fFramesInFlight;
    // The instance sends nothing back for a chunk here, so without this a long upload would run
    // into the reply time-out while still making progress.
    fRequests->touch(fRequestId);
    // Frames handed over before a cancel may still be written after it; they no longer count as
    // progress.
    if (fProgress && fRequests->isPending(fRequestId)) {
        fProgress(bytes, fTotal);
    }
    step();
}

void ZentraCocoaUpload::fail(ZentraCocoaErrorCode code, const QString& text) {
    fFile.reset();
    // Set before the cancel, so that a step() still to come, from a written chunk or new room,
    // neither sends more nor announces the end of the upload.
    fEnded = true;
    fRequests->cancel(fRequestId, ZentraCocoaError(code, text));
}

} // namespace zentra
