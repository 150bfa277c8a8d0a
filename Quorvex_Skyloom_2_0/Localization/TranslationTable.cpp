/*
 * Reads a translation file into a sorted map of keys to texts. Loading takes the whole file as
 * bytes and hands them to the parser, which cuts off one line at a time, splits it at the
 * separator and resolves the backslashes in its text. A bad line costs only itself, while a file
 * that cannot be opened gives no table at all.
 */
#include "Localization/TranslationTable.h"

#include "Logging/LogManager.h"

#include <QFile>

#include <algorithm>
#include <cctype>

namespace skyloom {

namespace {

// The first occurrence splits the line, so "A = B = C" gives the key "A" and the text "B = C".
constexpr std::string_view kKeyValueSeparator = " = ";

bool isKeyCharacter(char c) {
    // The cast is needed because isalnum is undefined for negative values, which UTF-8 bytes above
    // 127 become where char is signed.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

std::optional<std::string> unescaped(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            result += text[i];
            continue;
        }
        // Steps on to the character after the backslash; a text that ends in a lone backslash has
        // none and is refused.
        if (++i == text.size()) {
            return std::nullopt;
        }
        switch (text[i]) {
        case 'n':
            result += '\n';
            break;
        case '\\':
            result += '\\';
            break;
        default:
            return std::nullopt;
        }
    }
    return result;
}

struct Entry {
    std::string key;
    std::string text;
};

std::optional<Entry> parseLine(std::string_view line) {
    const auto separator = line.find(kKeyValueSeparator);
    if (separator == std::string_view::npos || separator == 0) {
        return std::nullopt;
    }
    const auto key = line.substr(0, separator);
    if (!std::all_of(key.begin(), key.end(), isKeyCharacter)) {
        return std::nullopt;
    }
    const auto value = line.substr(separator + kKeyValueSeparator.size());
    // Refuses a second blank after "=". One before it is caught above, since it would end up as
    // the last character of the key.
    if (value.empty() || value.front() == ' ') {
        return std::nullopt;
    }
    auto text = unescaped(value);
    if (!text) {
        return std::nullopt;
    }
    return Entry{std::string(key), std::move(*text)};
}

} // namespace

TranslationTable TranslationTable::parse(std::string_view text, const std::string& source) {
    TranslationTable table;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const auto end = text.find('\n');
        auto line = text.substr(0, end);
        // A last line without a line break is still parsed, and the emptied view then ends the
        // loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        auto entry = parseLine(line);
        if (!entry) {
            LOG_WARNING(LogManager::defaultLogger(), "Skipped malformed line {} of translation table {}", lineNumber,
                        source);
            continue;
        }
        // The first entry of a repeated key wins. The key is copied, not moved, because the
        // warning still names it.
        if (!table.fEntries.emplace(entry->key, std::move(entry->text)).second) {
            LOG_WARNING(LogManager::defaultLogger(), "Skipped repeated key {} in line {} of translation table {}",
                        entry->key, lineNumber, source);
        }
    }
    return table;
}

std::optional<TranslationTable> TranslationTable::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const auto bytes = file.readAll();
    // The view borrows the bytes, which is enough because the table keeps its own strings.
    return parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), path.toStdString());
}

std::optional<std::string> TranslationTable::text(const std::string& key) const {
    const auto found = fEntries.find(key);
    if (found == fEntries.end()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace skyloom
