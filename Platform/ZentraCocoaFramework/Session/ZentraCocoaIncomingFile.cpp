#include "Session/ZentraCocoaIncomingFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <limits>

namespace zentra {

namespace {

ZentraCocoaError localFailure(const QString& text) {
    return ZentraCocoaError(ZentraCocoaErrorCode::LocalFileFailed, text);
}

ZentraCocoaError nameTaken(const QString& path) {
    return ZentraCocoaError(ZentraCocoaErrorCode::AlreadyExists,
                            QStringLiteral("%1 already exists and is left as it is").arg(path));
}

} // namespace

ZentraCocoaIncomingFile::ZentraCocoaIncomingFile(QString folder, QString name, ProgressHandler progress)
    : fFolder(std::move(folder)), fName(std::move(name)), fProgress(std::move(progress)) {}

ZentraCocoaIncomingFile::~ZentraCocoaIncomingFile() = default;

QString ZentraCocoaIncomingFile::finalPath() const {
    return QDir(fFolder).filePath(fName);
}

std::optional<ZentraCocoaError> ZentraCocoaIncomingFile::prepare() const {
    if (fFolder.isEmpty() || !QDir().mkpath(fFolder)) {
        return localFailure(QStringLiteral("The folder %1 cannot be made").arg(fFolder));
    }
    if (QFileInfo(finalPath()).exists() || QFileInfo(finalPath()).isSymLink()) {
        return nameTaken(finalPath());
    }
    return std::nullopt;
}

std::optional<ZentraCocoaError> ZentraCocoaIncomingFile::write(const ZentraCocoaBinaryMessage& chunk) {
    const auto offset =
        ZentraCocoaWireProtocol::unsignedInteger(chunk.header, wire::kOffset, std::numeric_limits<qint64>::max());
    const auto total =
        ZentraCocoaWireProtocol::unsignedInteger(chunk.header, wire::kTotal, std::numeric_limits<qint64>::max());
    if (!offset || !total || *offset != fReceived) {
        discard();
        return ZentraCocoaError(ZentraCocoaErrorCode::SizeMismatch,
                                QStringLiteral("The bytes of %1 arrived out of order").arg(fName));
    }
    if (const auto error = open()) {
        return error;
    }
    if (fFile->write(chunk.payload) != chunk.payload.size()) {
        const auto error = localFailure(QStringLiteral("%1 cannot be written: %2").arg(fName, fFile->errorString()));
        discard();
        return error;
    }
    fReceived += static_cast<quint64>(chunk.payload.size());
    if (fProgress) {
        fProgress(fReceived, *total);
    }
    return std::nullopt;
}

std::variant<QString, ZentraCocoaError> ZentraCocoaIncomingFile::finish(quint64 size) {
    if (fReceived != size) {
        discard();
        return ZentraCocoaError(ZentraCocoaErrorCode::SizeMismatch,
                                QStringLiteral("%1 bytes of %2 arrived, %3 were announced")
                                    .arg(QString::number(fReceived), fName, QString::number(size)));
    }
    if (const auto error = open()) {
        return *error;
    }
    const auto temporaryPath = fFile->fileName();
    fFile->setAutoRemove(false);
    const bool flushed = fFile->flush();
    fFile->close();
    fFile.reset();
    // QFile::rename never replaces an existing file.
    if (!flushed || !QFile::rename(temporaryPath, finalPath())) {
        QFile::remove(temporaryPath);
        if (QFileInfo(finalPath()).exists()) {
            return nameTaken(finalPath());
        }
        return localFailure(QStringLiteral("%1 cannot be written").arg(finalPath()));
    }
    return finalPath();
}

std::variant<QString, ZentraCocoaError> ZentraCocoaIncomingFile::conclude(const std::optional<ZentraCocoaError>& error,
                                                                          const QJsonObject& reply) {
    if (error) {
        discard();
        return *error;
    }
    const auto size = ZentraCocoaWireProtocol::unsignedInteger(reply, wire::kSize, std::numeric_limits<qint64>::max());
    return finish(size.value_or(std::numeric_limits<quint64>::max()));
}

void ZentraCocoaIncomingFile::discard() {
    fFile.reset();
    fReceived = 0;
}

std::optional<ZentraCocoaError> ZentraCocoaIncomingFile::open() {
    if (fFile) {
        return std::nullopt;
    }
    auto file = std::make_unique<QTemporaryFile>(QDir(fFolder).filePath(QStringLiteral(".zentra-XXXXXX.part")));
    if (!file->open()) {
        return localFailure(
            QStringLiteral("No temporary file can be made in %1: %2").arg(fFolder, file->errorString()));
    }
    fFile = std::move(file);
    return std::nullopt;
}

} // namespace zentra
