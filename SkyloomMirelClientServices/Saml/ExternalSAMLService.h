#pragma once

#include "Logging/LogManager.h"
#include "Saml/IExternalSAMLService.h"

#include <string_view>
#include <utility>
#include <vector>

namespace skyloom {

// Computes the PKCE values (RFC 7636, S256) and the URLs of an external SAML
// sign-in; the caller keeps the session id and verifier between the two
// steps. Stateless: any thread.
class ExternalSAMLService : public IExternalSAMLService {
public:
    using QueryItems = std::vector<std::pair<std::string_view, std::string>>;

    ExternalSAMLService();

    std::optional<std::string> updateSamlUri(const std::string& url, const std::string& sessionId,
                                             const std::string& pkceCodeVerifier) const override;
    std::optional<std::string> getURLWithSamlState(const std::string& url, const std::string& sessionId,
                                                   const std::string& pkceCodeVerifier) const override;
    std::optional<std::string> extractSessionId(const std::string& url) const override;
    std::string generateCodeVerifier() const override;

    // The base64url S256 digest of the verifier; none (after an error line)
    // when the verifier is not UTF-8.
    std::optional<std::string> generateCodeChallenge(const std::string& codeVerifier) const;
    // The base64url text of "pkcecode=<challenge>&sessionid=<session id>";
    // none (after an error line) when that text is not UTF-8.
    std::optional<std::string> createEncodedQueryString(const std::string& pkceCodeChallenge,
                                                        const std::string& sessionId) const;
    // The URL with the items appended after its own, or none when the text
    // is no URL.
    std::optional<std::string> appendQueryItems(const std::string& url, const QueryItems& items) const;

private:
    // A session id that would change the query it is placed in is refused.
    bool isSafeSessionId(const std::string& sessionId) const;

    LoggerPtr logger;
};

} // namespace skyloom
