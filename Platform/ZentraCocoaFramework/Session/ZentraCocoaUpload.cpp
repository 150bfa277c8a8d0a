#include "Session/ZentraCocoaUpload.h"

#include "Session/ZentraCocoaOutbox.h"
#include "Session/ZentraCocoaRequests.h"
#include "Session/ZentraCocoaWireProtocol.h"
#include "Session/ZentraCocoaWorkerThread.h"

#include <QFileInfo>

#include <numeric>

namespace zentra {

std::variant<std::vector<ZentraCocoaUpload::Source>, ZentraCocoaError>
ZentraCocoaUpload::inspect(const QStringList& paths) {
    if (paths.isEmpty()) {
        return ZentraCocoaError(ZentraCocoaErrorCode::InvalidArgument, QStringLiteral("No file to upload was given"));
    }
    std::vector<Source> sources;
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
    ZentraCocoaWorkerThread::post([self = shared_from_this()] { self->step(); });
}

void ZentraCocoaUpload::step() {
    if (!fRequests->isPending(fRequestId)) {
        return;
    }
    if (fIndex == fSources.size()) {
        fOutbox->send(QJsonObject{{wire::kType, wire::kStorageUploadEnd}, {wire::kRequestId, fRequestId}});
        return;
    }
    const auto& source = fSources[fIndex];
    if (!fFile) {
        fFile = std::make_unique<QFile>(source.path);
        if (!fFile->open(QIODevice::ReadOnly)) {
            fail(ZentraCocoaErrorCode::LocalFileFailed, QStringLiteral("%1 cannot be read").arg(source.path));
            return;
        }
    }
    const auto chunk = fFile->read(static_cast<qint64>(std::min<quint64>(kChunkSize, source.size - fOffset)));
    const bool atEnd = fOffset + static_cast<quint64>(chunk.size()) == source.size;
    if ((chunk.isEmpty() && source.size > fOffset) || (atEnd && !fFile->atEnd())) {
        fail(ZentraCocoaErrorCode::SizeMismatch, QStringLiteral("%1 changed while it was sent").arg(source.path));
        return;
    }
    if (!chunk.isEmpty()) {
        const QJsonObject header{{wire::kRequestId, fRequestId},
                                 {wire::kFile, static_cast<qint64>(fIndex)},
                                 {wire::kOffset, static_cast<qint64>(fOffset)},
                                 {wire::kTotal, static_cast<qint64>(source.size)}};
        fOutbox->sendBinary(ZentraCocoaWireProtocol::encodeBinary(wire::kFileChunk, header, chunk));
        fOffset += static_cast<quint64>(chunk.size());
        if (fProgress) {
            fProgress(static_cast<quint64>(chunk.size()), fTotal);
        }
    }
    if (fOffset == source.size) {
        fFile.reset();
        fOffset = 0;
        ++fIndex;
    }
    ZentraCocoaWorkerThread::post([self = shared_from_this()] { self->step(); });
}

void ZentraCocoaUpload::fail(ZentraCocoaErrorCode code, const QString& text) {
    fFile.reset();
    fRequests->cancel(fRequestId, ZentraCocoaError(code, text));
}

} // namespace zentra
