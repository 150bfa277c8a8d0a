#pragma once

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace skyloom {

// One translation table: key texts mapped to translated texts. The file is
// UTF-8 text, one entry a line in the form
//
//     Key = Translated text
//
// with the key made of letters, digits and "_", exactly one blank on each
// side of "=", and a text that is not empty. In the text "\n" stands for a
// line break and "\\" for a backslash; any other backslash is an error. Empty
// lines and lines starting with "#" are ignored. A line that breaks these
// rules, or repeats a key, is logged and skipped; the other lines still count.
// Immutable after reading: any thread.
class TranslationTable {
public:
    // `source` names the table in log lines.
    static TranslationTable parse(std::string_view text, const std::string& source);
    // None when the file cannot be read.
    static std::optional<TranslationTable> load(const QString& path);

    std::optional<std::string> text(const std::string& key) const;
    const std::map<std::string, std::string>& entries() const { return fEntries; }

private:
    std::map<std::string, std::string> fEntries;
};

} // namespace skyloom
