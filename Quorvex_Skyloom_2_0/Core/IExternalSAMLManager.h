#pragma once

#include <optional>
#include <string>

namespace skyloom {

// The one pending sign-in through an external SAML identity provider: its
// session id and PKCE code verifier between opening the provider in the
// browser and the redirect coming back.
class IExternalSAMLManager {
public:
    virtual ~IExternalSAMLManager() = default;

    // The sign-in URL to open in the system browser, or none.
    virtual std::optional<std::string> createExternalSAMLSession(const std::string& url) = 0;
    // The redirect completed with the pending session id and verifier, or none.
    virtual std::optional<std::string> authenticateRedirectedSAMLRequest(const std::string& url) = 0;
    // Forgets the pending sign-in.
    virtual void resetSession() = 0;
};

} // namespace skyloom
