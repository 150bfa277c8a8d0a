#pragma once

#include "Utilities/Base64Error.h"

#include <concepts>
#include <optional>
#include <string>
#include <string_view>

// Text operations on UTF-8 text. White space means the Unicode space separators
// (category Zs), the tab and the line breaks U+000A to U+000D, U+0085, U+2028
// and U+2029. None of these keeps state; any thread may call them.
namespace skyloom {

namespace text_detail {
// Lets literals and std::string pick the plain-text forms rather than the
// optional ones, which they would also convert to.
template <class T>
concept Text = std::convertible_to<const T&, std::string_view>;

std::string trimmedText(std::string_view text);
bool isEqualIgnoringCaseText(std::string_view text, std::string_view other);
} // namespace text_detail

bool isWhiteSpace(char32_t codePoint);
bool isValidUtf8(std::string_view text);

// True when the text is empty or holds only white space.
bool isBlank(std::string_view text);
// True when there is no text or the text is blank.
bool isNilOrBlank(const std::optional<std::string>& text);
// The text, or "nil" when there is none, as descriptions print an optional text.
std::string textOrNil(const std::optional<std::string>& text);

// The text without white space at both ends.
template <text_detail::Text T> std::string trimmed(const T& text) {
    return text_detail::trimmedText(text);
}
std::optional<std::string> trimmed(const std::optional<std::string>& text);
// The text from its first character that is not white space on; reads no further than that character.
std::string_view withoutLeadingWhiteSpace(std::string_view text);

// The text with its ASCII letters in lower case; other bytes stay as they are.
// For names that are ASCII by definition: host names, header and attribute names.
std::string asciiLowercased(std::string_view text);

// Case-insensitive comparison without locale.
template <text_detail::Text A, text_detail::Text B> bool isEqualIgnoringCase(const A& text, const B& other) {
    return text_detail::isEqualIgnoringCaseText(text, other);
}
// Two absent texts are equal; an absent text equals no present one, not even "".
bool isEqualIgnoringCase(const std::optional<std::string>& text, const std::optional<std::string>& other);

// The text with every occurrence of `target` (not empty) replaced, left to
// right; a replacement is never searched again.
std::string replacingOccurrences(std::string text, std::string_view target, std::string_view replacement);

// True when the whole text is one absolute http or https link: nothing before
// or after it, no blank inside it, and no user name or password in it.
bool isValidUrl(std::string_view text);

// Standard base64 (RFC 4648 section 4, "=" padding, no line breaks) of the
// text's bytes; Base64Error::encodeFailed when the text is not UTF-8.
std::string base64Encoded(std::string_view text);
// Strict decoding: any character outside the alphabet, misplaced padding, a
// length that is not a multiple of four or bytes that are not UTF-8 give
// Base64Error::decodeFailed.
std::string base64Decoded(std::string_view text);

// The percent-decoded value of the first query item of exactly that name ("+"
// stays "+"); none when the URL does not parse, has no query, has no such item
// or the item is written without "=". The query ends at "#": nothing in the
// fragment is ever read, not even text after a "?" in it.
std::optional<std::string> queryValue(std::string_view url, std::string_view name);

// The URL as it may be written to a log: scheme, host, port and path; a query
// shows as "?xxx", a fragment as "#xxx" and user information as "xxx@". A URL
// without "//" after its scheme (a launch URL, a data URL) shows only its
// scheme and ":xxx", a text without a scheme only "xxx". Works on any text,
// also one that does not parse.
std::string redactedUrl(std::string_view url);

// A free text, such as a library's message, as it may be written to a log:
// every URL in it (a scheme followed by "://") as redactedUrl writes it, the
// rest unchanged. A URL without query or fragment ends at white space, or at
// the quote that opens it; one with a query or a fragment, which may hold
// spaces as Qt writes it, runs to the end of its line, or to the last quote on
// the line like the one that opens it, so that nothing of the query stays.
std::string urlsRedacted(std::string_view text);

} // namespace skyloom
