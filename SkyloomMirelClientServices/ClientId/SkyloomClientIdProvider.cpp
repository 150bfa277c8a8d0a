/*
 * Provides a client id that survives restarts by keeping it as a bare UUID in a file, and builds
 * the User-Agent text from it. The first request reads the file, or makes a new id and saves it;
 * later requests get the value held in memory. Trouble with the folder or file is logged and does
 * not reach the caller, who gets an id either way.
 */
#include "ClientId/SkyloomClientIdProvider.h"

#include "Utilities/StringExtensions.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QUuid>

#include <regex>
#include <system_error>

namespace skyloom {

namespace {

std::string newClientId() {
    // Upper case is just the form of new ids; the check on stored ones accepts both cases.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
}

// The whole text must be the UUID: nothing before or after it, not even a line
// break, because the id goes into a request header as it is.
bool isClientId(const std::string& text) {
    static const std::regex pattern("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}");
    return std::regex_match(text, pattern);
}

} // namespace

SkyloomClientIdProvider::SkyloomClientIdProvider() : SkyloomClientIdProvider(LogManager::homeDirectory()) {}

SkyloomClientIdProvider::SkyloomClientIdProvider(std::filesystem::path idFolder)
    : logger(LogManager::defaultLogger()), fIdFolder(std::move(idFolder)) {}

std::string SkyloomClientIdProvider::getUserAgent() {
    return "MacClient/" + QCoreApplication::applicationVersion().toStdString() + " ClientID: " + getClientId();
}

std::string SkyloomClientIdProvider::getClientId() {
    // The lock covers the file work as well, so two threads asking first at the same time cannot
    // create two different ids.
    std::lock_guard lock(fMutex);
    if (!fClientId) {
        fClientId = resolveClientId();
    }
    return *fClientId;
}

std::string SkyloomClientIdProvider::resolveClientId() {
    const auto folder = applicationSupportDirectory();
    if (!folder) {
        // With no folder to store it in, this id lasts as long as the provider; the next start
        // makes another.
        auto clientId = newClientId();
        LOG_ERROR(logger, "Failed to fetch applicaton support directory, create a new temp clientId:{}", clientId);
        return clientId;
    }
    if (auto stored = readStoredClientId(*folder / clientIdFileName)) {
        LOG_INFO(logger, "The Client Id {}.", *stored);
        return *stored;
    }
    // Also reached when the file exists but could not be read or does not hold a UUID; saving then
    // replaces it.
    auto clientId = newClientId();
    // A failed save is logged there and the id is used anyway.
    saveClientIDToFile(clientId);
    LOG_INFO(logger, "The Client Id {}.", clientId);
    return clientId;
}

std::optional<std::string> SkyloomClientIdProvider::readStoredClientId(const std::filesystem::path& file) {
    std::error_code error;
    // A missing file is the normal first start, so nothing is logged. The error_code overload
    // keeps file system errors from throwing.
    if (!std::filesystem::exists(file, error)) {
        return std::nullopt;
    }
    QFile stream(QString::fromStdString(file.string()));
    if (!stream.open(QIODevice::ReadOnly)) {
        LOG_ERROR(logger, "Failed to read clientID from file: {}", stream.errorString().toStdString());
        return std::nullopt;
    }
    const auto bytes = stream.readAll();
    // readAll has no failure result of its own, so a read that broke off shows up here.
    if (stream.error() != QFileDevice::NoError) {
        LOG_ERROR(logger, "Failed to read clientID from file: {}", stream.errorString().toStdString());
        return std::nullopt;
    }
    std::string text = bytes.toStdString();
    if (!isValidUtf8(text)) {
        LOG_ERROR(logger, "Failed to read clientID from file: the file is not UTF-8 text");
        return std::nullopt;
    }
    // An id followed by a line break, as an editor may leave it, is refused too, and the caller
    // then makes a new one.
    if (!isClientId(text)) {
        return std::nullopt;
    }
    return text;
}

std::optional<std::filesystem::path> SkyloomClientIdProvider::applicationSupportDirectory() {
    // An empty path means there is no place to store the id.
    if (fIdFolder.empty()) {
        return std::nullopt;
    }
    std::error_code error;
    if (!std::filesystem::exists(fIdFolder, error)) {
        // Creates missing parent folders as well.
        std::filesystem::create_directories(fIdFolder, error);
        if (error) {
            LOG_ERROR(logger, "Failed to create directory: {}", error.message());
            return std::nullopt;
        }
    }
    return fIdFolder;
}

void SkyloomClientIdProvider::saveClientIDToFile(const std::string& clientId) {
    const auto folder = applicationSupportDirectory();
    if (!folder) {
        LOG_ERROR(logger, "Failed to fetch applicaton support directory");
        return;
    }
    // QSaveFile writes to a temporary file and puts it in place on commit, so an interrupted save
    // does not leave half an id behind.
    QSaveFile file(QString::fromStdString((*folder / clientIdFileName).string()));
    if (!file.open(QIODevice::WriteOnly)) {
        LOG_ERROR(logger, "Failed to write clientID to file: {}", file.errorString().toStdString());
        return;
    }
    // The result needs no check here: after a failed write, commit returns false.
    file.write(clientId.data(), static_cast<qint64>(clientId.size()));
    if (!file.commit()) {
        LOG_ERROR(logger, "Failed to write clientID to file: {}", file.errorString().toStdString());
    }
}

} // namespace skyloom
