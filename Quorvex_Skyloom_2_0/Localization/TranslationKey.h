#pragma once

#include "Localization/TranslationLookup.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A key list is written once as X(Name) entries; these make its enumerators
// and its texts, so a key's text is always exactly its own name.
#define SKYLOOM_TRANSLATION_ENUMERATOR(name) name,
#define SKYLOOM_TRANSLATION_TEXT(name) #name,

namespace skyloom {

// The shared behaviour of the three closed key enumerations: a key's text is
// its own name; a key is made from a text only by an exact, case-sensitive
// match; keys compare and hash by text. `Derived` names its enumerators in a
// `Key` enumeration, their texts in `keyTexts()` (same order) and its table in
// `tableName()`.
template <class Derived> class TranslationKey {
public:
    const std::string& text() const { return Derived::keyTexts()[fIndex]; }

    // The text to show for this key, with the key's own text as default.
    std::string localized() const { return Derived::localize(text(), text()); }

    static std::optional<Derived> fromText(std::string_view text) {
        const auto& texts = Derived::keyTexts();
        const auto found = std::find(texts.begin(), texts.end(), text);
        if (found == texts.end()) {
            return std::nullopt;
        }
        return Derived(static_cast<typename Derived::Key>(found - texts.begin()));
    }

    static std::vector<Derived> allCases() {
        std::vector<Derived> keys;
        for (std::size_t index = 0; index < Derived::keyTexts().size(); ++index) {
            keys.push_back(Derived(static_cast<typename Derived::Key>(index)));
        }
        return keys;
    }

    // The text for a key text (which need not be one of the enumerators) in
    // this enumeration's table, in the user's language.
    static std::string localize(const std::string& key, const std::string& defaultValue) {
        return TranslationLookup::standard().localize(Derived::tableName(), key, defaultValue);
    }

    // The same, with the key itself as default.
    static std::string localize(const std::string& key) { return localize(key, key); }

    friend bool operator==(const TranslationKey& left, const TranslationKey& right) {
        return left.fIndex == right.fIndex;
    }

protected:
    explicit TranslationKey(std::size_t index) : fIndex(index) {}

private:
    std::size_t fIndex;
};

// Hashes a key by its text.
struct TranslationKeyHash {
    template <class Derived> std::size_t operator()(const TranslationKey<Derived>& key) const {
        return std::hash<std::string>{}(key.text());
    }
};

} // namespace skyloom
