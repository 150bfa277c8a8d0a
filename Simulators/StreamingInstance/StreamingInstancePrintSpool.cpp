/*
 * Reads PDF files into memory and hands their bytes out again by resource id; discarding a job is
 * what frees its entry.
 */
#include "StreamingInstancePrintSpool.h"

#include <QFile>
#include <QUuid>

namespace skyloom::simulator {

std::variant<QString, zentra::ZentraCocoaError> StreamingInstancePrintSpool::print(const QString& pdfPath) {
    using zentra::ZentraCocoaError;
    using zentra::ZentraCocoaErrorCode;
    QFile file(pdfPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return ZentraCocoaError(ZentraCocoaErrorCode::LocalFileFailed,
                                QStringLiteral("%1 cannot be read").arg(pdfPath));
    }
    // Checked before reading, so a file found too large is never loaded.
    if (file.size() > kMaxJobSize) {
        return ZentraCocoaError(
            ZentraCocoaErrorCode::InvalidArgument,
            QStringLiteral("%1 is larger than %2 bytes").arg(pdfPath, QString::number(kMaxJobSize)));
    }
    const auto pdf = file.readAll();
    // Only the opening five bytes are tested, not the document behind them.
    if (!pdf.startsWith("%PDF-")) {
        return ZentraCocoaError(ZentraCocoaErrorCode::InvalidArgument,
                                QStringLiteral("%1 is no PDF file").arg(pdfPath));
    }
    // The counter alone keeps ids apart within this spool; the first job is print-1- and eight hex
    // digits of a random UUID.
    const auto resourceId =
        QStringLiteral("print-%1-%2")
            .arg(QString::number(fNextNumber++), QUuid::createUuid().toString(QUuid::Id128).left(8));
    fJobs.insert(resourceId, pdf);
    return resourceId;
}

std::optional<QByteArray> StreamingInstancePrintSpool::job(const QString& resourceId) const {
    const auto found = fJobs.find(resourceId);
    if (found == fJobs.end()) {
        return std::nullopt;
    }
    return *found;
}

// False when the id is unknown or was already discarded.
bool StreamingInstancePrintSpool::discard(const QString& resourceId) {
    return fJobs.remove(resourceId) > 0;
}

} // namespace skyloom::simulator
