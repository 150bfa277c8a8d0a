/*
 * Takes a launch URL handed to the client and decides where it leads: to the pre-session page,
 * through an external SAML sign-in, or to an error page. A URL that comes too early is parked
 * under a mutex and routed later by the pending handler. SAML takes two passes through the router:
 * the first opens a sign-in page in the browser, and a later launch URL brings the result back to
 * be completed and loaded.
 */
#include "ClientManager/SkyloomClientManager.h"

#include "Localization/TranslationErrorMessages.h"
#include "Localization/TranslationLabels.h"

#include <utility>

namespace skyloom {

// ---- Launch URLs and external sign-in ------------------------------------------------------

// Before the main window exists a navigation would be lost, so the newest URL
// waits for the windows (a cold start by URL always comes this way).
void SkyloomClientManager::launchUrlFromBrowser(const std::string& url) {
    {
        // The flag is tested and the URL parked under one lock, so the window state cannot change
        // between the two steps. A second early URL overwrites the first. The scope ends before
        // routing, so navigation runs without the mutex held.
        std::lock_guard lock(fMutex);
        if (!fWindowsReady) {
            LOG_INFO(logger, "Launch URL received before the main window exists; handling it once it does");
            fPendingLaunchUrl = url;
            return;
        }
    }
    routeLaunchUrl(url);
}

// Call this after fWindowsReady has been set. If it ran earlier, a URL arriving after the exchange
// would still be parked and would wait for another call.
void SkyloomClientManager::handlePendingLaunchUrl() {
    std::optional<std::string> url;
    {
        std::lock_guard lock(fMutex);
        // Reading and clearing in one step under the lock means that a parked URL is routed once,
        // even if two calls overlap.
        url = std::exchange(fPendingLaunchUrl, std::nullopt);
    }
    if (url) {
        routeLaunchUrl(*url);
    }
}

// A link that leads nowhere says so: the user would otherwise just see the
// start page and not know that the link was the trouble.
void SkyloomClientManager::showInvalidLaunchLink() {
    navigateToErrorPage(TranslationLabels::localize("InvalidLaunchLink", "This link cannot be opened"),
                        TranslationErrorMessages::localize("InvalidLaunchLinkDescription",
                                                           "The link is not a valid Skyloom link. Open the link you "
                                                           "were given again, or enter your portal's address."));
}

void SkyloomClientManager::routeLaunchUrl(const std::string& url) {
    const auto decoded = skyloomSessionService->decodeBase64Url(url);
    // The decoded text must also parse as a URL before its type is asked for. The log gets the URL
    // as received, passed through loggedUrl, and not the decoded one.
    if (!decoded || !parsedUrl(*decoded)) {
        LOG_ERROR(logger, "launchUrlFromBrowser received invalid URL: {}", loggedUrl(url));
        showInvalidLaunchLink();
        return;
    }
    switch (skyloomSessionService->getUrlType(*decoded)) {
    case URLType::ValidURL:
        LOG_TRACE(logger, "Received Valid URL");
        // Navigation can throw, and the user would then be left without a page, so the exception
        // ends here as an error page.
        try {
            navigateToPreSession(*decoded);
        } catch (const std::exception&) {
            LOG_ERROR(logger, "Failed to navigate to presession with authenticated url");
            navigateToErrorPage(TranslationLabels::localize("NavigationError"),
                                TranslationErrorMessages::localize("UnexpectedErrorOccured"));
        }
        return;
    case URLType::InvalidURL:
        LOG_TRACE(logger, "Received an invalid url type");
        showInvalidLaunchLink();
        return;
    case URLType::EucSamlStreamingUrl:
        LOG_TRACE(logger, "Received EUC SAML Streaming URL");
        openSamlUrl(*decoded);
        return;
    case URLType::SamlDomain:
        LOG_TRACE(logger, "Received SAML Domain URL");
        navigateToPreSessionWithAuthenticatedUrl(*decoded);
        return;
    }
}

void SkyloomClientManager::openSamlUrl(const std::string& url) {
    // First half of the SAML sign-in: the manager creates the session and returns the URL to open.
    // Without one there is nothing to show in the browser, so the user gets an error page.
    const auto signInUrl = externalSAMLManager->createExternalSAMLSession(url);
    if (!signInUrl) {
        LOG_ERROR(logger, "Failed to generate saml state for External saml domain");
        navigateToErrorPage(TranslationLabels::localize("ApplicationError"),
                            TranslationErrorMessages::localize("UnexpectedErrorOccured"));
        return;
    }
    const auto parsed = parsedUrl(*signInUrl);
    if (!parsed || !uiUtilityInUse()->openHttpsUrl(*parsed)) {
        LOG_WARNING(logger, "Could not launch url: {}", loggedUrl(*signInUrl));
    }
}

// The completed URL carries the PKCE verifier into the bridged portal page,
// so it is loaded only on a host of the service's portal.
void SkyloomClientManager::navigateToPreSessionWithAuthenticatedUrl(const std::string& url) {
    const auto authenticated = externalSAMLManager->authenticateRedirectedSAMLRequest(url);
    // The check is made on the completed URL, not on the one received, because the completed one
    // is what gets loaded. The order matters: the value is dereferenced only once it is known to
    // exist.
    if (!authenticated || !skyloomSessionService->isValidSkyloomDomain(*authenticated)) {
        LOG_ERROR(logger, "Failed to authenticate SAML redirect");
        navigateToErrorPage(TranslationLabels::localize("ApplicationError"),
                            TranslationErrorMessages::localize("UnexpectedErrorOccured"));
        return;
    }
    try {
        navigateToPreSession(*authenticated);
    } catch (const std::exception&) {
        LOG_ERROR(logger, "Failed to navigate to presession with authenticated url");
        navigateToErrorPage(TranslationLabels::localize("NavigationError"),
                            TranslationErrorMessages::localize("UnexpectedErrorOccured"));
        // Leaving here keeps the context's external SAML flag and the manager's session as they
        // were; both are changed only after navigation has returned without an exception.
        return;
    }
    LOG_INFO(logger, "Setting the external SAML session to true.");
    currentUserContext->setIsExternalSamlSession(true);
    externalSAMLManager->resetSession();
}

} // namespace skyloom
