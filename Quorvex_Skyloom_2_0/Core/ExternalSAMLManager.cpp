/*
 * Carries one external SAML sign-in from its start URL to its redirect. Creating a session stores
 * the id found in the URL with a new code verifier, and the redirect is later completed from that
 * stored pair. Creating another replaces the pair; resetting empties it, after which redirects are
 * refused.
 */
#include "Core/ExternalSAMLManager.h"

namespace skyloom {

ExternalSAMLManager::ExternalSAMLManager(std::shared_ptr<IExternalSAMLService> externalSAMLService,
                                         const SessionConstants& sessionConstants)
    : logger(LogManager::defaultLogger()), externalSAMLService(std::move(externalSAMLService)),
      sessionConstants(sessionConstants) {}

std::optional<std::string> ExternalSAMLManager::createExternalSAMLSession(const std::string& url) {
    const auto extracted = externalSAMLService->extractSessionId(url);
    if (!extracted) {
        LOG_ERROR(logger, "Failed to extract sessionId from URL");
        return std::nullopt;
    }
    // Extraction comes before any field is touched, so a URL without a session id leaves an
    // earlier pending sign-in intact.
    std::lock_guard lock(mutex);
    sessionId = *extracted;
    pkceCodeVerifier = externalSAMLService->generateCodeVerifier();
    return externalSAMLService->getURLWithSamlState(url, sessionId, pkceCodeVerifier);
}

std::optional<std::string> ExternalSAMLManager::authenticateRedirectedSAMLRequest(const std::string& url) {
    std::lock_guard lock(mutex);
    if (sessionId.empty()) {
        LOG_ERROR(logger, "Session not initialized");
        return std::nullopt;
    }
    if (!sessionConstants.isTrustedSamlUrl(url)) {
        LOG_ERROR(logger, "SAML redirect does not return to a host of the service; not completing it");
        return std::nullopt;
    }
    // A redirect that carries no session id passes this check and is completed with the pending
    // one.
    if (const auto carried = externalSAMLService->extractSessionId(url); carried && *carried != sessionId) {
        LOG_ERROR(logger, "SAML redirect belongs to another sign-in; not completing it");
        return std::nullopt;
    }
    return externalSAMLService->updateSamlUri(url, sessionId, pkceCodeVerifier);
}

void ExternalSAMLManager::resetSession() {
    std::lock_guard lock(mutex);
    sessionId.clear();
    pkceCodeVerifier.clear();
}

} // namespace skyloom
