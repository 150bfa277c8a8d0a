#pragma once

#include "PortalSimulator.h"
#include "TestSupport/TemporaryFolder.h"

#include <QProcess>

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace skyloom::bench {

// The client executable started as a user's launch link starts it, against the simulated portal in this process
// (which starts the simulated instances of its sessions here too), in a home of its own: the portal page hands over
// its catalog, and with an application to launch the client goes on to stream it. The client shows its windows on
// one offscreen screen of 1920x1080 logical pixels, at the setup's ratio. The run ends the client when it goes.
class ClientRun {
public:
    struct Setup {
        // The application the portal launches at once; empty: the catalog is shown and the client waits there.
        std::string launchApp{};
        // How often the instance draws each head anew.
        int frameIntervalMs = 100;
        // The signed-in user's settings category as the client logs it ("account:stack:user"): the streaming
        // window then asks for a fixed 1920x1080 head, stored as that user's display resolution. Empty: the
        // window's own size.
        std::string fullHdUserCategory{};
        // The screen's device pixels to a logical pixel, as a desktop's scale factor sets it.
        qreal screenRatio = 1;
    };

    // The user's settings category of the line the client logs when it starts streaming ("account:stack:user").
    static std::string userCategoryOf(const std::string& startLine);

    explicit ClientRun(Setup setup);
    ~ClientRun();
    ClientRun(const ClientRun&) = delete;
    ClientRun& operator=(const ClientRun&) = delete;

    // When the client was started, in ms since the epoch.
    std::int64_t startedAt() const { return fStartedAt; }
    pid_t pid() const;
    struct LogLine {
        // When the client wrote it, in ms since the epoch.
        std::int64_t time = 0;
        std::string text;
    };

    // Waits until a line holding the text is in the client's log of that label ("skyloom-client-manager" or
    // "zentra"); none when it did not come in time or the client ended.
    std::optional<LogLine> waitForLine(const std::string& label, const std::string& text,
                                       std::chrono::milliseconds timeout = std::chrono::seconds(60));

    // The environment of a program started for a bench in a home of its own: its settings, data, caches and web
    // engine state stay in `home`, and its windows go to one offscreen screen of 1920x1080 logical pixels, scaled to
    // the ratio by its dots per inch.
    static QProcessEnvironment benchEnvironment(const std::filesystem::path& home, qreal screenRatio = 1);

private:
    std::filesystem::path logFile(const std::string& label) const;

    test::TemporaryFolder fHome;
    std::unique_ptr<simulator::PortalSimulator> fPortal;
    QProcess fClient;
    std::int64_t fStartedAt = 0;
};

} // namespace skyloom::bench
