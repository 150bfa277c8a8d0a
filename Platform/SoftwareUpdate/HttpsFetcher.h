#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace softwareupdate {

// Reads a whole document over https with libcurl: peer and host name always
// verified, against the system's trusted authorities plus, when given, the
// authorities of an extra PEM bundle; redirects are followed only to https;
// a body larger than `maximumBodySize` is refused, and a read, redirects
// included, that has not ended by `deadline` is given up. Blocking: call it on
// a worker. Stateless apart from its settings, so any thread may use it.
class HttpsFetcher {
public:
    static constexpr std::size_t defaultMaximumBodySize = 4 * 1024 * 1024;
    // As long as a call to the portal may take: a feed server that answers
    // slowly but steadily holds the update check no longer than that.
    static constexpr std::chrono::milliseconds defaultDeadline{30000};

    explicit HttpsFetcher(std::filesystem::path extraCaBundle = {},
                          std::size_t maximumBodySize = defaultMaximumBodySize,
                          std::chrono::milliseconds deadline = defaultDeadline);

    // The body of a successful answer; throws UpdateError (FeedDownloadError)
    // for a URL that is not https, a transport or TLS failure, an HTTP status
    // of 400 or more, a body that is too large, or a read past the deadline.
    std::string get(const std::string& url) const;

    static bool isHttpsUrl(const std::string& url);

private:
    std::filesystem::path fExtraCaBundle;
    std::size_t fMaximumBodySize;
    std::chrono::milliseconds fDeadline;
};

} // namespace softwareupdate
