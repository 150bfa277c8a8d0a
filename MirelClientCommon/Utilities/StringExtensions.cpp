#include "Utilities/StringExtensions.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <cstddef>

namespace skyloom {

namespace {

struct CodePoint {
    char32_t value = 0;
    std::size_t length = 1;
    bool valid = false;
};

// The code point that starts at `position`; a malformed sequence is one
// invalid byte long.
struct LeadByte {
    std::size_t length;
    char32_t bits;
    char32_t minimum;
};

// How long a sequence the byte starts, or none when it cannot start one.
std::optional<LeadByte> leadByte(unsigned char lead) {
    if ((lead & 0xE0) == 0xC0) {
        return LeadByte{2, lead & 0x1Fu, 0x80};
    }
    if ((lead & 0xF0) == 0xE0) {
        return LeadByte{3, lead & 0x0Fu, 0x800};
    }
    if ((lead & 0xF8) == 0xF0) {
        return LeadByte{4, lead & 0x07u, 0x10000};
    }
    return std::nullopt;
}

// The code point that starts at `position`; a malformed sequence is one
// invalid byte long.
CodePoint decodeAt(std::string_view text, std::size_t position) {
    const auto first = static_cast<unsigned char>(text[position]);
    if (first < 0x80) {
        return {first, 1, true};
    }
    const auto lead = leadByte(first);
    if (!lead || position + lead->length > text.size()) {
        return {};
    }
    char32_t value = lead->bits;
    for (std::size_t index = 1; index < lead->length; ++index) {
        const auto next = static_cast<unsigned char>(text[position + index]);
        if ((next & 0xC0) != 0x80) {
            return {};
        }
        value = (value << 6) | (next & 0x3F);
    }
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    if (value < lead->minimum || value > 0x10FFFF || surrogate) {
        return {};
    }
    return {value, lead->length, true};
}

std::string_view trimmedView(std::string_view text) {
    text = withoutLeadingWhiteSpace(text);
    std::size_t end = 0;
    for (std::size_t position = 0; position < text.size();) {
        const auto codePoint = decodeAt(text, position);
        if (!codePoint.valid || !isWhiteSpace(codePoint.value)) {
            end = position + codePoint.length;
        }
        position += codePoint.length;
    }
    return text.substr(0, end);
}

bool containsWhiteSpaceOrMalformed(std::string_view text) {
    for (std::size_t position = 0; position < text.size();) {
        const auto codePoint = decodeAt(text, position);
        if (!codePoint.valid || isWhiteSpace(codePoint.value)) {
            return true;
        }
        position += codePoint.length;
    }
    return false;
}

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QByteArray toBytes(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

bool isBase64Alphabet(char character) {
    return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z') ||
           (character >= '0' && character <= '9') || character == '+' || character == '/';
}

// RFC 4648 section 4 with nothing ignored: whole quanta, alphabet characters
// only, and at most two "=" at the very end.
bool isStrictBase64(std::string_view text) {
    if (text.size() % 4 != 0) {
        return false;
    }
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') {
        ++padding;
    }
    for (std::size_t index = 0; index < text.size() - padding; ++index) {
        if (!isBase64Alphabet(text[index])) {
            return false;
        }
    }
    return true;
}

int hexValue(char character) {
    if (character >= '0' && character <= '9') {
        return character - '0';
    }
    if (character >= 'a' && character <= 'f') {
        return character - 'a' + 10;
    }
    if (character >= 'A' && character <= 'F') {
        return character - 'A' + 10;
    }
    return -1;
}

// Percent-escapes decoded, "+" left as it is; none for a broken escape or a
// result that is not UTF-8.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '%') {
            result += text[index];
            continue;
        }
        const int high = index + 2 < text.size() ? hexValue(text[index + 1]) : -1;
        const int low = index + 2 < text.size() ? hexValue(text[index + 2]) : -1;
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        result += static_cast<char>(high * 16 + low);
        index += 2;
    }
    if (!isValidUtf8(result)) {
        return std::nullopt;
    }
    return result;
}

// The encoded query of a URL that parses strictly; none without a query. A "?"
// after the "#" belongs to the fragment.
std::optional<std::string_view> queryOf(std::string_view url) {
    if (!QUrl::fromEncoded(toBytes(url), QUrl::StrictMode).isValid()) {
        return std::nullopt;
    }
    const auto beforeFragment = url.substr(0, url.find('#'));
    const auto question = beforeFragment.find('?');
    if (question == std::string_view::npos) {
        return std::nullopt;
    }
    return beforeFragment.substr(question + 1);
}

// The length of the URL's scheme and its ":", or 0 when the text has none.
std::size_t schemeLength(std::string_view url) {
    const auto isAsciiLetter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    if (url.empty() || !isAsciiLetter(url.front())) {
        return 0;
    }
    for (std::size_t index = 1; index < url.size(); ++index) {
        const char c = url[index];
        if (c == ':') {
            return index + 1;
        }
        if (!isAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') {
            return 0;
        }
    }
    return 0;
}

// Where the URL whose "://" is at `mark` ends in a free text. Its path ends at white space, or at the quote that
// opened it. A query or a fragment has no such end: Qt writes a URL decoded, a "%20" as a space (in the path too) and
// a "%27" as a quote, so once either begins, before any further URL of the line, the URL runs to the end of its line,
// or to the last quote on that line like the one that opened it. What follows a query may be lost from the line; no
// part of the query is kept, a URL it carries included.
std::size_t urlEnd(std::string_view text, std::size_t mark, std::optional<char> quote) {
    const auto lineEnd = std::min(text.find_first_of("\r\n", mark), text.size());
    const auto line = text.substr(0, lineEnd);
    auto limit = lineEnd;
    if (const auto lastQuote = quote ? line.rfind(*quote) : std::string_view::npos;
        lastQuote != std::string_view::npos && lastQuote > mark) {
        limit = lastQuote;
    }
    const auto nextUrl = std::min(line.find("://", mark + 3), limit);
    if (line.substr(0, nextUrl).find_first_of("?#", mark) != std::string_view::npos) {
        return limit;
    }
    const auto pathEnd = line.find_first_of(std::string(" \t\f\v") + quote.value_or(' '), mark);
    return std::min(pathEnd, lineEnd);
}

} // namespace

std::string_view withoutLeadingWhiteSpace(std::string_view text) {
    for (std::size_t position = 0; position < text.size();) {
        const auto codePoint = decodeAt(text, position);
        if (!codePoint.valid || !isWhiteSpace(codePoint.value)) {
            return text.substr(position);
        }
        position += codePoint.length;
    }
    return {};
}

namespace text_detail {

std::string trimmedText(std::string_view text) {
    return std::string(trimmedView(text));
}

// Text that is not UTF-8 equals only itself byte for byte.
bool isEqualIgnoringCaseText(std::string_view text, std::string_view other) {
    if (text == other) {
        return true;
    }
    if (!isValidUtf8(text) || !isValidUtf8(other)) {
        return false;
    }
    return QString::compare(toQString(text), toQString(other), Qt::CaseInsensitive) == 0;
}

} // namespace text_detail

bool isWhiteSpace(char32_t codePoint) {
    switch (codePoint) {
    case 0x09: // tab
    case 0x0A: // line feed, vertical tab, form feed, carriage return
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return codePoint >= 0x2000 && codePoint <= 0x200A;
    }
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t position = 0; position < text.size();) {
        const auto codePoint = decodeAt(text, position);
        if (!codePoint.valid) {
            return false;
        }
        position += codePoint.length;
    }
    return true;
}

bool isBlank(std::string_view text) {
    return trimmedView(text).empty();
}

bool isNilOrBlank(const std::optional<std::string>& text) {
    return !text || isBlank(*text);
}

std::string textOrNil(const std::optional<std::string>& text) {
    return text ? *text : "nil";
}

std::optional<std::string> trimmed(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    return text_detail::trimmedText(*text);
}

std::string asciiLowercased(std::string_view text) {
    std::string result(text);
    for (auto& character : result) {
        if (character >= 'A' && character <= 'Z') {
            character = static_cast<char>(character - 'A' + 'a');
        }
    }
    return result;
}

bool isEqualIgnoringCase(const std::optional<std::string>& text, const std::optional<std::string>& other) {
    if (!text || !other) {
        return !text && !other;
    }
    return text_detail::isEqualIgnoringCaseText(*text, *other);
}

std::string replacingOccurrences(std::string text, std::string_view target, std::string_view replacement) {
    if (target.empty()) {
        return text;
    }
    for (auto position = text.find(target); position != std::string::npos;
         position = text.find(target, position + replacement.size())) {
        text.replace(position, target.size(), replacement);
    }
    return text;
}

bool isValidUrl(std::string_view text) {
    if (text.empty() || containsWhiteSpaceOrMalformed(text)) {
        return false;
    }
    const QUrl url(toQString(text), QUrl::StrictMode);
    // A user name or password in the link would be handed to the page it opens.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) {
        return false;
    }
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

std::string base64Encoded(std::string_view text) {
    if (!isValidUtf8(text)) {
        throw Base64Error::encodeFailed();
    }
    return toBytes(text).toBase64().toStdString();
}

std::string base64Decoded(std::string_view text) {
    if (!isStrictBase64(text)) {
        throw Base64Error::decodeFailed();
    }
    const auto decoded = QByteArray::fromBase64Encoding(toBytes(text), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        throw Base64Error::decodeFailed();
    }
    auto result = decoded.decoded.toStdString();
    if (!isValidUtf8(result)) {
        throw Base64Error::decodeFailed();
    }
    return result;
}

std::optional<std::string> queryValue(std::string_view url, std::string_view name) {
    const auto query = queryOf(url);
    if (!query) {
        return std::nullopt;
    }
    std::string_view rest = *query;
    for (;;) {
        const auto ampersand = rest.find('&');
        const auto item = rest.substr(0, ampersand);
        const auto equals = item.find('=');
        if (percentDecoded(item.substr(0, equals)) == name) {
            if (equals == std::string_view::npos) {
                return std::nullopt;
            }
            return percentDecoded(item.substr(equals + 1));
        }
        if (ampersand == std::string_view::npos) {
            return std::nullopt;
        }
        rest = rest.substr(ampersand + 1);
    }
}

std::string redactedUrl(std::string_view url) {
    const auto scheme = schemeLength(url);
    if (scheme == 0) {
        return url.empty() ? std::string() : std::string("xxx");
    }
    const auto rest = url.substr(scheme);
    if (!rest.starts_with("//")) {
        return std::string(url.substr(0, scheme)) + (rest.empty() ? "" : "xxx");
    }
    const auto fragment = rest.find('#');
    const auto query = rest.substr(0, fragment).find('?');
    auto shown = rest.substr(0, std::min(query, fragment));
    std::string redacted(url.substr(0, scheme));
    const auto authorityEnd = std::min(shown.find('/', 2), shown.size());
    if (const auto at = shown.substr(0, authorityEnd).rfind('@'); at != std::string_view::npos) {
        redacted += "//xxx@";
        shown.remove_prefix(at + 1);
    }
    redacted += shown;
    if (query != std::string_view::npos) {
        redacted += "?xxx";
    }
    if (fragment != std::string_view::npos) {
        redacted += "#xxx";
    }
    return redacted;
}

std::string urlsRedacted(std::string_view text) {
    const auto isSchemeCharacter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
               c == '.';
    };
    std::string result;
    std::size_t copied = 0;
    std::size_t searchFrom = 0;
    for (;;) {
        const auto mark = text.find("://", searchFrom);
        if (mark == std::string_view::npos) {
            break;
        }
        searchFrom = mark + 3;
        auto start = mark;
        while (start > copied && isSchemeCharacter(text[start - 1])) {
            --start;
        }
        // A scheme begins with a letter: what comes before one is not part of it.
        while (start < mark && schemeLength(text.substr(start)) == 0) {
            ++start;
        }
        if (start == mark) {
            continue;
        }
        const bool quoted = start > 0 && (text[start - 1] == '\'' || text[start - 1] == '"');
        const auto end = urlEnd(text, mark, quoted ? std::optional(text[start - 1]) : std::nullopt);
        result.append(text.substr(copied, start - copied));
        result += redactedUrl(text.substr(start, end - start));
        copied = searchFrom = end;
    }
    result.append(text.substr(copied));
    return result;
}

} // namespace skyloom
