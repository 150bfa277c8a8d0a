#pragma once

#include "Uploads/ISkyloomPresignedUrlFetcher.h"

#include "Logging/LogManager.h"

#include <memory>
#include <string>

namespace skyloom {

class ISkyloomClientIdProvider;

// One HTTPS GET to the root of the upload service, naming the client, the
// kind of file and the file, answered with a StovraPresignedPostResponse.
// No state besides its collaborators: any thread, several calls at once.
class SkyloomPresignedUrlFetcher : public ISkyloomPresignedUrlFetcher {
public:
    // The two origins of the upload service, each "https://host[:port]" with no path.
    struct Endpoints {
        std::string production;
        std::string beta;
    };

    static Endpoints defaultEndpoints();

    explicit SkyloomPresignedUrlFetcher(std::shared_ptr<ISkyloomClientIdProvider> skyloomClientIdProvider,
                                        Endpoints endpoints = defaultEndpoints());

    StovraPresignedPostResponse fetchPresignedURL(LogType type, const LogFileInfo& info, bool useBetaEndpoint,
                                                  std::stop_token stopToken) override;

    // "%.0f" of the seconds since 1970: whole seconds, rounded.
    static std::string lastWriteTimestamp(std::chrono::system_clock::time_point time);

private:
    // None when no request address can be formed from the endpoint.
    std::optional<std::string> requestUrl(LogType type, const LogFileInfo& info, bool useBetaEndpoint) const;

    LoggerPtr logger;
    std::shared_ptr<ISkyloomClientIdProvider> skyloomClientIdProvider;
    Endpoints fEndpoints;
};

} // namespace skyloom
