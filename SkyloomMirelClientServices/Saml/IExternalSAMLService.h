#pragma once

#include <optional>
#include <string>

namespace skyloom {

// The texts and URLs of an external SAML sign-in with PKCE: the sign-in URL
// that carries the code challenge and session id, and the returning URL that
// carries the code verifier and session id.
class IExternalSAMLService {
public:
    virtual ~IExternalSAMLService() = default;

    // The returning URL with "pkceCodeVerifier" and "sessionid" appended.
    virtual std::optional<std::string> updateSamlUri(const std::string& url, const std::string& sessionId,
                                                     const std::string& pkceCodeVerifier) const = 0;
    // The sign-in URL with the "state" that carries the challenge and session id.
    virtual std::optional<std::string> getURLWithSamlState(const std::string& url, const std::string& sessionId,
                                                           const std::string& pkceCodeVerifier) const = 0;
    // The first "sessionid" query value (exact name).
    virtual std::optional<std::string> extractSessionId(const std::string& url) const = 0;
    // A new code verifier: 32 random bytes as unpadded base64url.
    virtual std::string generateCodeVerifier() const = 0;
};

} // namespace skyloom
