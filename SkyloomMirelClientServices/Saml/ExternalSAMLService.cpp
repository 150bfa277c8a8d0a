/*
 * Builds the PKCE values and rewrites the URLs for an external SAML sign-in. A caller first makes
 * a verifier, then gets the sign-in URL, whose state holds the verifier's hash and the session id;
 * on return, the URL is extended with the verifier itself and the session id. The same verifier
 * must be used in both steps, since the hash has to match it, and nothing here remembers it.
 * Failures come back as no value, except that a failing random source throws.
 */
#include "Saml/ExternalSAMLService.h"

#include "Session/SessionConstants.h"
#include "Utilities/StringExtensions.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QUrl>

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <system_error>

namespace skyloom {

namespace {

constexpr std::size_t verifierByteCount = 32;

// The URL alphabet uses "-" and "_" for "+" and "/", and without "=" padding the result passes
// through percent-encoding unchanged.
std::string base64UrlWithoutPadding(const QByteArray& bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString();
}

// The explicit size keeps embedded null bytes, which a plain C string conversion would cut off.
QByteArray toBytes(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Bytes from the kernel's cryptographically secure generator.
std::array<char, verifierByteCount> secureRandomBytes() {
    std::array<char, verifierByteCount> bytes{};
    std::size_t filled = 0;
    // getrandom may deliver fewer bytes than asked, so the loop goes on from where the last call
    // stopped. If 20 bytes arrive first, the next call asks for the remaining 12.
    while (filled < bytes.size()) {
        const auto count = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (count < 0) {
            // A signal interrupted the call before it gave any bytes; that is no failure, so try
            // again.
            if (errno == EINTR) {
                continue;
            }
            // Throwing keeps a partly zero buffer from ever becoming a verifier.
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        filled += static_cast<std::size_t>(count);
    }
    return bytes;
}

// Encodes all but letters, digits, "-", ".", "_" and "~", so "&" in a value becomes "%26" and
// cannot start a new item.
QString encodedQueryPart(std::string_view text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(text.data(), qsizetype(text.size()))));
}

} // namespace

ExternalSAMLService::ExternalSAMLService() : logger(LogManager::defaultLogger()) {}

std::string ExternalSAMLService::generateCodeVerifier() const {
    LOG_TRACE(logger, "Generating PKCE Code Verifier");
    const auto bytes = secureRandomBytes();
    // 32 bytes are 256 bits, which at 6 bits a character give 43 characters.
    return base64UrlWithoutPadding(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::optional<std::string> ExternalSAMLService::generateCodeChallenge(const std::string& codeVerifier) const {
    LOG_TRACE(logger, "Generating PKCE Code Challenge");
    if (!isValidUtf8(codeVerifier)) {
        LOG_ERROR(logger, "Failed to convert codeVerifier to data");
        return std::nullopt;
    }
    // Hashes the verifier's text as sent, not the random bytes it was made from, because the other
    // side sees only that text.
    return base64UrlWithoutPadding(QCryptographicHash::hash(toBytes(codeVerifier), QCryptographicHash::Sha256));
}

std::optional<std::string> ExternalSAMLService::createEncodedQueryString(const std::string& pkceCodeChallenge,
                                                                         const std::string& sessionId) const {
    LOG_TRACE(logger, "Generating Saml state");
    // The values are joined unescaped, so the session id must have passed isSafeSessionId first,
    // as getURLWithSamlState ensures.
    const auto text = std::string(SessionConstants::pkceCodeQueryName) + "=" + pkceCodeChallenge + "&" +
                      std::string(SessionConstants::sessionIdQueryName) + "=" + sessionId;
    if (!isValidUtf8(text)) {
        LOG_ERROR(logger, "Failed to convert string to data");
        return std::nullopt;
    }
    return base64UrlWithoutPadding(toBytes(text));
}

std::optional<std::string> ExternalSAMLService::getURLWithSamlState(const std::string& url,
                                                                    const std::string& sessionId,
                                                                    const std::string& pkceCodeVerifier) const {
    if (!isSafeSessionId(sessionId)) {
        return std::nullopt;
    }
    // Without a challenge or a state the sign-in cannot be matched to this
    // client: no URL rather than one that carries an empty value.
    const auto challenge = generateCodeChallenge(pkceCodeVerifier);
    if (!challenge) {
        return std::nullopt;
    }
    LOG_TRACE(logger, "Creating SAML State");
    const auto state = createEncodedQueryString(*challenge, sessionId);
    if (!state) {
        return std::nullopt;
    }
    LOG_TRACE(logger, "Appending SAML State");
    return appendQueryItems(url, {{SessionConstants::samlStateQueryName, *state}});
}

std::optional<std::string> ExternalSAMLService::updateSamlUri(const std::string& url, const std::string& sessionId,
                                                              const std::string& pkceCodeVerifier) const {
    LOG_TRACE(logger, "Updating SAML domain URI");
    if (!isSafeSessionId(sessionId)) {
        return std::nullopt;
    }
    // Sends the verifier itself, not its hash, and the session id as an item of its own rather
    // than inside a state.
    return appendQueryItems(url, {{SessionConstants::pkceCodeVerifierQueryName, pkceCodeVerifier},
                                  {SessionConstants::sessionIdQueryName, sessionId}});
}

std::optional<std::string> ExternalSAMLService::appendQueryItems(const std::string& url,
                                                                 const QueryItems& items) const {
    QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid()) {
        return std::nullopt;
    }
    // The existing query stays as written; each new item is encoded whole.
    auto query = parsed.query(QUrl::FullyEncoded);
    for (const auto& [name, value] : items) {
        // The separator is needed only after something; an empty query gets its first item without
        // a leading "&".
        if (!query.isEmpty()) {
            query += QLatin1Char('&');
        }
        query += encodedQueryPart(name) + QLatin1Char('=') + encodedQueryPart(value);
    }
    parsed.setQuery(query, QUrl::StrictMode);
    if (!parsed.isValid()) {
        return std::nullopt;
    }
    return parsed.toString(QUrl::FullyEncoded).toStdString();
}

std::optional<std::string> ExternalSAMLService::extractSessionId(const std::string& url) const {
    return queryValue(url, SessionConstants::sessionIdQueryName);
}

// "&" would end the item, "=" would split name from value and "#" would start a fragment. An id
// such as "a&x=1" is refused rather than escaped; an empty id passes. The log line leaves the id
// out.
bool ExternalSAMLService::isSafeSessionId(const std::string& sessionId) const {
    if (sessionId.find_first_of("&=#") == std::string::npos) {
        return true;
    }
    LOG_ERROR(logger, "The SAML session id holds a character that would change the query; it is refused");
    return false;
}

} // namespace skyloom
