#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace skyloom::test {

// One translation key that a source file hands to a lookup, with the table
// the lookup reads ("LocalizableLabels", "LocalizableMessages" or
// "LocalizableErrorMessages") and where it was found ("file:line").
struct TranslationKeyUse {
    std::string key;
    std::string table;
    std::string where;
};

// Reads the translation keys out of C++ sources, so a test can hold them
// against the shipped tables. It follows a key from the lookups themselves
// outward instead of listing today's call sites:
// - the lookups: `onTranslationRequest(type, "Key", …)`, `TranslationLabels::
//   localize("Key", …)` (and the messages and error-message tables),
//   `lookup.localize(K::labelsTableName, "Key", …)`, and a viewer text record
//   `{ViewerTranslateType::message, "Key", …}`;
// - any function or named lambda that passes one of its parameters to a lookup
//   (or to such a function) at the key's place becomes a lookup itself, so a
//   helper added later (`translate(key, …)`, `addTitle(layout, key, …)`) is
//   followed without being named here;
// - a key given by a named constant (`OkLabel = "Ok"`) is read through it;
// - every text in the initializer of a table whose name holds
//   "TranslationKeys" is a label key once white space is taken out (the
//   toolbar makes its keys from its English texts that way).
// A key built at run time (a prefix and a code) is not a literal and is left
// to the tests of its family.
class TranslationKeyScanner {
public:
    void addSource(std::string name, const std::string& text);
    // Every .h and .cpp file under the folders of `root`.
    void addTree(const std::filesystem::path& root, const std::vector<std::string>& folders);
    // The product's source folders (every module of the client), whose keys the shipped tables must hold.
    static const std::vector<std::string>& productFolders();

    std::vector<TranslationKeyUse> scan() const;

private:
    struct Source {
        std::string name;
        std::string code; // comments blanked out, string literals and line breaks kept
    };
    std::vector<Source> fSources;
};

} // namespace skyloom::test
