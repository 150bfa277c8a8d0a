#pragma once

#include "ClientId/ISkyloomClientIdProvider.h"
#include "Logging/LogManager.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace skyloom {

// Keeps the id of this installation in "clientID.txt" in the application home
// and makes a new one when the file is missing, unreadable or holds anything
// but a bare UUID. The id is resolved once per process, under fMutex, so two
// threads asking first still get one id; afterwards it is served from memory.
class SkyloomClientIdProvider : public ISkyloomClientIdProvider {
public:
    static constexpr const char* clientIdFileName = "clientID.txt";

    // The id folder is the application home (LogManager::homeDirectory()).
    SkyloomClientIdProvider();
    // The id folder is the given one; an empty path means there is none.
    explicit SkyloomClientIdProvider(std::filesystem::path idFolder);

    std::string getUserAgent() override;
    std::string getClientId() override;

protected:
    // The id folder, created when missing; absent when there is none.
    virtual std::optional<std::filesystem::path> applicationSupportDirectory();
    virtual void saveClientIDToFile(const std::string& clientId);

private:
    std::string resolveClientId();
    std::optional<std::string> readStoredClientId(const std::filesystem::path& file);

    LoggerPtr logger;
    std::filesystem::path fIdFolder;
    std::mutex fMutex;
    std::optional<std::string> fClientId;
};

} // namespace skyloom
