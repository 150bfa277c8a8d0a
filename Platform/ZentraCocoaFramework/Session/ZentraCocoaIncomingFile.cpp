#include "Session/ZentraCocoaIncomingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sys/stat.h>

#include <climits>
#include <limits>

namespace zentra {

namespace {

ZentraCocoaError localFailure(const QString& text) {
    return ZentraCocoaError(ZentraCocoaErrorCode::LocalFileFailed, text);
}

// The n-th other name for a file whose name is taken: "name (n).ext", the number before the last extension.
QString numberedName(const QString& name, int number) {
    const auto dot = name.lastIndexOf(QLatin1Char('.'));
    const auto cut = dot > 0 ? dot : name.size();
    return QStringLiteral("%1 (%2)%3").arg(name.left(cut), QString::number(number), name.mid(cut));
}

bool isTaken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

constexpr int kMaxNumberedNames = 9999;

// The process's file-creation mask. Read from the kernel's status of the process, because umask() can only be read
// by setting it, which would change it for a moment for every thread; the usual 022 when the status does not say.
mode_t incomingFileUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    // The kernel's files report no size: read them whole rather than line by line up to their end.
    if (status.open(QIODevice::ReadOnly | QIODevice::Text)) {
        for (const auto& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const auto mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok) {
                    return static_cast<mode_t>(mask & 0777);
                }
            }
        }
    }
    return 022;
}

} // namespace

ZentraCocoaIncomingFile::ZentraCocoaIncomingFile(QString folder, QString name, ProgressHandler progress)
    : fFolder(std::move(folder)), fName(std::move(name)), fProgress(std::move(progress)) {}

ZentraCocoaIncomingFile::~ZentraCocoaIncomingFile() = default;

QString ZentraCocoaIncomingFile::finalPath() const {
    return fFinalPath.isEmpty() ? QDir(fFolder).filePath(fName) : fFinalPath;
}

std::optional<ZentraCocoaError> ZentraCocoaIncomingFile::prepare() const {
    if (fFolder.isEmpty() || !QDir().mkpath(fFolder)) {
        return localFailure(QStringLiteral("The folder %1 cannot be made").arg(fFolder));
    }
    return std::nullopt;
}

bool ZentraCocoaIncomingFile::fitsLocalFileSystem(const QString& name) {
    return QFile::encodeName(name).size() <= NAME_MAX;
}

std::optional<ZentraCocoaError> ZentraCocoaIncomingFile::moveToFreeName(const QString& temporaryPath) {
    const QDir folder(fFolder);
    for (int number = 0; number <= kMaxNumberedNames; ++number) {
        const auto name = number == 0 ? fName : numberedName(fName, number);
        // Numbered names only grow: once one is too long for the file system, no later one fits either.
        if (!fitsLocalFileSystem(name)) {
            return localFailure(
                QStringLiteral("%1 is taken and no numbered name for it fits the local file system").arg(fName));
        }
        const auto candidate = folder.filePath(name);
        // QFile::rename never replaces an existing file, so a name taken meanwhile just moves on to the next.
        if (!isTaken(candidate) && QFile::rename(temporaryPath, candidate)) {
            fFinalPath = candidate;
            return std::nullopt;
        }
    }
    return localFailure(QStringLiteral("%1 cannot be written").arg(finalPath()));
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
    // The temporary file is private to the user; the download gets the mode any new file of the user's gets, as a
    // browser's download does.
    const bool flushed = fFile->flush() && ::fchmod(fFile->handle(), 0666 & ~incomingFileUmask()) == 0;
    fFile->close();
    fFile.reset();
    auto error = flushed ? moveToFreeName(temporaryPath)
                         : std::optional(localFailure(QStringLiteral("%1 cannot be written").arg(finalPath())));
    if (error) {
        QFile::remove(temporaryPath);
        return *error;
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
