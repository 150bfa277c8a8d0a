/*
 * Checks how LanguageService finds its two languages, English and French, by code or by name.
 */
#include "Language/LanguageService.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

TEST(LanguageServiceTests, FindsLanguagesByTrimmedCodeOrNameInAnyCase) {
    const LanguageService service;
    // A null code means that nothing may be found. Codes and names are not interchangeable:
    // "English" as a code and "en" as a name both find nothing.
    const struct {
        const char* text;
        bool byCode;
        const char* code;
    } cases[] = {
        {" EN\n", true, "en"},     {"En", true, "en"},    {"fr", true, "fr"},         {"english", false, "en"},
        {" French ", false, "fr"}, {"de", true, nullptr}, {"English", true, nullptr}, {"en", false, nullptr},
        {"", true, nullptr},       {"", false, nullptr},
    };
    for (const auto& c : cases) {
        const auto found = c.byCode ? service.getLanguageByCode(c.text) : service.getLanguageByName(c.text);
        // A missing language and a null code both become an empty string, so they compare as
        // equal.
        EXPECT_EQ(found ? found->code() : "", c.code ? c.code : "") << c.text << (c.byCode ? " as code" : " as name");
    }
    const auto languages = service.getSupportedLanguages();
    ASSERT_EQ(languages.size(), 2u);
    EXPECT_EQ(service.getLanguageByCode("fr")->name(), "French");
    EXPECT_EQ(service.getLanguageByCode("fr")->ownName(), "Français") << "a language list names it in itself";
    EXPECT_EQ(service.getLanguageByName("Français"), std::nullopt) << "looked up by its English name only";
}

} // namespace
} // namespace skyloom
