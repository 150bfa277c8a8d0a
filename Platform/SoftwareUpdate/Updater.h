#pragma once

#include "HttpsFetcher.h"
#include "IUpdaterDelegate.h"
#include "IUserDriver.h"

#include <memory>
#include <string>

namespace softwareupdate {

// What an updater needs to know about the application it updates.
struct UpdaterConfiguration {
    // The running application's version, compared with the feed's versions.
    std::string hostVersion;
    // Reads the feed (and the release notes of the standard user driver).
    HttpsFetcher fetcher;
    // Offers a found update to the user; the standard window when none.
    std::shared_ptr<IUserDriver> userDriver;
};

// Checks an update feed: asks its delegate for the feed's address, reads the
// feed over https on a worker, picks the newest version above the running one
// and reports to the delegate on the main thread. A found update is offered
// to the user, who may open its release page; nothing is ever downloaded or
// run. One cycle at a time; a check asked for while one runs is dropped.
//
// Main thread only, apart from the feed read, which runs on a worker and
// comes back to the main thread; an updater destroyed meanwhile drops it.
class Updater : public std::enable_shared_from_this<Updater> {
public:
    Updater(UpdaterConfiguration configuration, std::weak_ptr<IUpdaterDelegate> delegate);

    // Throws UpdateError (UpdaterStartError) when the running version is unknown.
    void start();
    bool isStarted() const { return fStarted; }
    bool sessionInProgress() const { return fSessionInProgress; }
    // Starts a cycle without user interaction until something is found.
    void checkForUpdatesInBackground();

private:
    struct FeedResult;

    void beginCycle(UpdateCheck check);
    void readFeed(UpdateCheck check, const std::string& feedUrl);
    void onFeedRead(UpdateCheck check, const FeedResult& result);
    void finishCycle(UpdateCheck check, const std::optional<UpdateError>& error);
    void abortCycle(UpdateCheck check, const UpdateError& error);

    UpdaterConfiguration fConfiguration;
    std::weak_ptr<IUpdaterDelegate> fDelegate;
    bool fStarted = false;
    bool fSessionInProgress = false;
};

} // namespace softwareupdate
