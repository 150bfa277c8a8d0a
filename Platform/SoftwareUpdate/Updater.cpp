/*
 * Runs an update cycle as a chain of steps, each of which hands on to the next or ends the cycle.
 * beginCycle gets the feed address from the delegate, readFeed fetches and parses the feed on a
 * pool thread, and onFeedRead, back on the main thread, offers what was found or reports why
 * nothing is offered. fSessionInProgress spans the chain, the wait for the user's answer included,
 * so the steps that end a cycle have to clear it or later checks would be dropped.
 */
#include "Updater.h"

#include "Appcast.h"
#include "StandardUserDriver.h"

#include "Threading/MainThread.h"
#include "Threading/WaitingThreadPool.h"

#include <variant>

namespace softwareupdate {

struct Updater::FeedResult {
    // Stays monostate when the feed was read but held nothing newer.
    std::variant<std::monostate, AppcastItem, UpdateError> outcome;
};

Updater::Updater(UpdaterConfiguration configuration, std::weak_ptr<IUpdaterDelegate> delegate)
    : fConfiguration(std::move(configuration)), fDelegate(std::move(delegate)) {}

void Updater::start() {
    if (fConfiguration.hostVersion.empty()) {
        throw UpdateError(UpdaterStartError, "The updater cannot start: the application's version is unknown.");
    }
    // Filled in before fStarted is set, so a cycle that gets past beginCycle has a driver to show
    // its find.
    if (!fConfiguration.userDriver) {
        fConfiguration.userDriver = std::make_shared<StandardUserDriver>(fConfiguration.fetcher);
    }
    fStarted = true;
}

void Updater::checkForUpdatesInBackground() {
    beginCycle(UpdateCheck::updatesInBackground);
}

void Updater::beginCycle(UpdateCheck check) {
    const auto delegate = fDelegate.lock();
    if (!delegate || fSessionInProgress) {
        return;
    }
    if (!fStarted) {
        delegate->onUpdateCycleFinished(
            check, UpdateError(UpdaterNotStartedError, "The updater must be started before it can check."));
        return;
    }
    // Set before the delegate is asked for the address, so a check it starts from within that
    // callback is dropped.
    fSessionInProgress = true;
    const auto feedUrl = delegate->onFeedAddressRequested(*this);
    if (!HttpsFetcher::isHttpsUrl(feedUrl)) {
        abortCycle(check, UpdateError(InvalidFeedUrlError, "The feed address is not an https URL: " + feedUrl));
        return;
    }
    readFeed(check, feedUrl);
}

void Updater::readFeed(UpdateCheck check, const std::string& feedUrl) {
    // The worker gets a weak reference and its own copies of the fetcher and version, so it
    // neither reads the updater's members nor keeps it alive. shared_from_this needs the updater
    // to be owned by a shared_ptr.
    std::weak_ptr<Updater> weakSelf = shared_from_this();
    skyloom::WaitingThreadPool::shared().start(
        [weakSelf, check, feedUrl, fetcher = fConfiguration.fetcher, hostVersion = fConfiguration.hostVersion] {
            FeedResult result;
            try {
                const auto best = Appcast::bestUpdate(Appcast::parse(fetcher.get(feedUrl)), hostVersion);
                if (best) {
                    result.outcome = *best;
                }
            } catch (const UpdateError& error) {
                result.outcome = error;
            }
            skyloom::performOnMainThread([weakSelf, check, result] {
                if (const auto self = weakSelf.lock()) {
                    self->onFeedRead(check, result);
                }
            });
        });
}

void Updater::onFeedRead(UpdateCheck check, const FeedResult& result) {
    const auto delegate = fDelegate.lock();
    if (!delegate) {
        // Nobody is left to report to, yet the cycle still has to end.
        fSessionInProgress = false;
        return;
    }
    if (const auto* error = std::get_if<UpdateError>(&result.outcome)) {
        abortCycle(check, *error);
        return;
    }
    const auto* item = std::get_if<AppcastItem>(&result.outcome);
    if (!item) {
        delegate->onNoUpdateFound();
        finishCycle(check, UpdateError(NoUpdateError, "You're up to date: no newer version is available."));
        return;
    }
    delegate->onUpdateFound(*item);
    // The session stays open until the driver replies; a reply that outlives the updater does
    // nothing.
    std::weak_ptr<Updater> weakSelf = shared_from_this();
    fConfiguration.userDriver->showUpdateFound(
        *item, fConfiguration.hostVersion, [weakSelf, check](UpdateChoice choice) {
            const auto self = weakSelf.lock();
            if (!self) {
                return;
            }
            if (choice == UpdateChoice::openReleasePage) {
                self->finishCycle(check, std::nullopt);
            } else {
                self->finishCycle(check, UpdateError(InstallationCanceledByUserError,
                                                     "The update was not installed: the user chose to wait."));
            }
        });
}

void Updater::abortCycle(UpdateCheck check, const UpdateError& error) {
    if (const auto delegate = fDelegate.lock()) {
        delegate->onUpdateAborted(error);
    }
    finishCycle(check, error);
}

void Updater::finishCycle(UpdateCheck check, const std::optional<UpdateError>& error) {
    // Cleared first, so the delegate can start another check from onUpdateCycleFinished.
    fSessionInProgress = false;
    if (const auto delegate = fDelegate.lock()) {
        delegate->onUpdateCycleFinished(check, error);
    }
}

} // namespace softwareupdate
