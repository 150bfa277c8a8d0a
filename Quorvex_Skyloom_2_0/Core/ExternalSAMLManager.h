#pragma once

#include "Core/IExternalSAMLManager.h"
#include "Logging/LogManager.h"
#include "Saml/IExternalSAMLService.h"
#include "Session/SessionConstants.h"

#include <memory>
#include <mutex>
#include <string>

namespace skyloom {

// Keeps the session id and PKCE code verifier of the one pending external
// SAML sign-in. The verifier is a secret: it leaves this class only inside the
// redirect URL it completes, and only for a redirect that returns to one of
// the service's own hosts and carries no other session id than the pending
// one. No log line shows it. One mutex guards both fields, so a redirect read
// on one thread never pairs the session id of one sign-in with the verifier of
// another.
class ExternalSAMLManager : public IExternalSAMLManager {
public:
    explicit ExternalSAMLManager(std::shared_ptr<IExternalSAMLService> externalSAMLService,
                                 const SessionConstants& sessionConstants = SessionConstants::shared());

    std::optional<std::string> createExternalSAMLSession(const std::string& url) override;
    std::optional<std::string> authenticateRedirectedSAMLRequest(const std::string& url) override;
    void resetSession() override;

private:
    LoggerPtr logger;
    std::shared_ptr<IExternalSAMLService> externalSAMLService;
    const SessionConstants& sessionConstants;
    std::mutex mutex;
    std::string sessionId;
    std::string pkceCodeVerifier;
};

} // namespace skyloom
