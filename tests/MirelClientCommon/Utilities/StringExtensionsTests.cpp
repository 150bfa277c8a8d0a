#include "Utilities/StringExtensions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace skyloom {
namespace {

// Every white-space character: the Zs space separators, the tab and the line breaks.
const std::vector<std::string> kWhiteSpace = {
    "\t",     "\n",     "\v",     "\f",     "\r",     " ",      "\u0085", "\u00A0", "\u1680",
    "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008",
    "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000",
};

TEST(StringExtensionsTests, BlankAndTrimCoverEveryWhiteSpaceCharacter) {
    for (const auto& space : kWhiteSpace) {
        EXPECT_TRUE(isBlank(space + space)) << space;
        EXPECT_EQ(trimmed(space + "two words" + space + "\n"), "two words") << space;
        EXPECT_FALSE(isBlank(space + "x" + space)) << space;
    }
    EXPECT_TRUE(isBlank(""));
    EXPECT_TRUE(isNilOrBlank(std::nullopt));
    EXPECT_TRUE(isNilOrBlank(std::optional<std::string>(" \t\n")));
    EXPECT_FALSE(isNilOrBlank(std::optional<std::string>(" a ")));
    EXPECT_EQ(trimmed(std::optional<std::string>()), std::nullopt);
    EXPECT_EQ(trimmed(std::optional<std::string>(" a ")), "a");
}

TEST(StringExtensionsTests, CharactersOutsideTheWhiteSpaceSetAreKept) {
    // Zero-width space and word joiner are format characters, not space separators.
    for (const std::string kept : {"\u200B", "\u2060", "\uFEFF", "\xFF", "\xE2\x80"}) {
        EXPECT_FALSE(isBlank(kept)) << kept;
        EXPECT_EQ(trimmed(" " + kept + " "), kept);
    }
}

TEST(StringExtensionsTests, EqualIgnoringCase) {
    EXPECT_TRUE(isEqualIgnoringCase("HeLLo World", "hello world"));
    EXPECT_TRUE(isEqualIgnoringCase(std::string("ÉCOLE"), "école"));
    EXPECT_FALSE(isEqualIgnoringCase("hello", "hello "));
    EXPECT_FALSE(isEqualIgnoringCase("\xFF", "\xFE"));

    using Text = std::optional<std::string>;
    EXPECT_TRUE(isEqualIgnoringCase(Text(), Text()));
    EXPECT_FALSE(isEqualIgnoringCase(Text(), Text("")));
    EXPECT_FALSE(isEqualIgnoringCase(Text(""), Text()));
    EXPECT_TRUE(isEqualIgnoringCase(Text("ABC"), Text("abc")));
    EXPECT_TRUE(isEqualIgnoringCase(Text(""), Text("")));
}

TEST(StringExtensionsTests, ValidUrlIsOneWholeLink) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://portal.skyloom.test/app/start?id=1#top", true},
        {"http://localhost:8080", true},
        {"HTTPS://Portal.Skyloom.Test", true},
        {"", false},
        {" https://portal.skyloom.test", false},
        {"https://portal.skyloom.test ", false},
        {"https://portal.skyloom.test\u00A0", false},
        {"https://portal.skyloom.test now", false},
        {"go to https://portal.skyloom.test", false},
        {"https://a.skyloom.test https://b.skyloom.test", false},
        {"https://", false},
        {"https:portal.skyloom.test", false},
        {"portal skyloom test", false},
        {"just-a-word", false},
        {"https://bad host.test", false},
        {"https://user:secret@portal.skyloom.test/start", false},
        {"https://user@portal.skyloom.test/start", false},
    };
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(isValidUrl(text), valid) << text;
    }
}

TEST(StringExtensionsTests, Base64RoundTripsUtf8Text) {
    for (const std::string text : {"", "h", "hi", "hi!", "Grüße aus Köln 🙂", "a/b+c"}) {
        EXPECT_EQ(base64Decoded(base64Encoded(text)), text);
    }
    EXPECT_EQ(base64Encoded("hi?>"), "aGk/Pg==");
}

TEST(StringExtensionsTests, Base64DecodingIsStrict) {
    const std::vector<std::string> failures = {
        "aGk=\n",   // line break
        "aGk= ",    // blank
        " aGk=",    // blank in front
        "aGk",      // not a multiple of four
        "aGk==",    // not a multiple of four
        "aG-k",     // URL-safe alphabet
        "aG_k",     // URL-safe alphabet
        "aG=k",     // padding inside
        "a===",     // three padding characters
        "====",     // padding only
        "aGk=aGk=", // padding in the middle
        "/w==",     // decodes to a byte that is not UTF-8
        "aGk*",     // outside the alphabet
    };
    for (const auto& text : failures) {
        try {
            (void)base64Decoded(text);
            ADD_FAILURE() << "decoded: " << text;
        } catch (const Base64Error& error) {
            EXPECT_EQ(error, Base64Error::decodeFailed()) << text;
        }
    }
    EXPECT_EQ(base64Decoded("aGk/Pg=="), "hi?>");
}

TEST(StringExtensionsTests, Base64EncodingFailsOnTextThatIsNotUtf8) {
    try {
        (void)base64Encoded("\xFB\xFF");
        FAIL() << "encoded";
    } catch (const Base64Error& error) {
        EXPECT_EQ(error.kind(), Base64Error::Kind::EncodeFailed);
    }
}

TEST(StringExtensionsTests, QueryValueTakesTheFirstExactlyNamedItem) {
    struct Case {
        const char* url;
        const char* name;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"https://h.test/p?a=1&a=2", "a", "1"},
        {"https://h.test/p?a=1&a=2", "A", std::nullopt},
        {"https://h.test/p?flag&b=2", "flag", std::nullopt},
        {"https://h.test/p?flag&flag=1", "flag", std::nullopt},
        {"https://h.test/p?empty=&b=2", "empty", ""},
        {"https://h.test/p?b=2", "a", std::nullopt},
        {"https://h.test/p", "a", std::nullopt},
        {"https://h.test/p?", "a", std::nullopt},
        {"https://h.test/p?t=a%20b+c%2Bd", "t", "a b+c+d"},
        {"https://h.test/p?t=x=y", "t", "x=y"},
        {"https://h.test/p?sp%20ace=1", "sp ace", "1"},
        {"https://h.test/p?a=1#b=2", "b", std::nullopt},
        {"https://h.test/p?a=1#b=2", "a", "1"},
        {"https://h.test/p?a=1 2", "a", std::nullopt},
        {"https://h.test/p?a=%zz", "a", std::nullopt},
    };
    for (const auto& [url, name, value] : cases) {
        EXPECT_EQ(queryValue(url, name), value) << url << " " << name;
    }
}

TEST(StringExtensionsTests, QueryValueNeverReadsTheFragment) {
    struct Case {
        const char* url;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"https://h.test/p#x?sessionid=abc", std::nullopt},
        {"https://h.test/p#sessionid=abc", std::nullopt},
        {"https://h.test/p?#sessionid=abc", std::nullopt},
        {"https://h.test/p?a=1#x?sessionid=abc", std::nullopt},
        {"https://h.test/p?sessionid=abc#x?sessionid=def", "abc"},
        {"https://h.test/p?sessionid=abc#", "abc"},
    };
    for (const auto& [url, value] : cases) {
        EXPECT_EQ(queryValue(url, "sessionid"), value) << url;
    }
}

TEST(StringExtensionsTests, RedactedUrlHidesQueryFragmentAndCredentials) {
    const struct {
        const char* url;
        const char* redacted;
    } cases[] = {
        {"https://portal.skyloom.test:8443/api/session", "https://portal.skyloom.test:8443/api/session"},
        {"https://portal.skyloom.test/p?token=s3cret&b=2", "https://portal.skyloom.test/p?xxx"},
        {"https://portal.skyloom.test/p#access=s3cret", "https://portal.skyloom.test/p#xxx"},
        {"https://portal.skyloom.test/p?a=s3cret#b=s3cret", "https://portal.skyloom.test/p?xxx#xxx"},
        {"https://portal.skyloom.test/p#x?s3cret", "https://portal.skyloom.test/p#xxx"},
        {"https://user:s3cret@portal.skyloom.test/p", "https://xxx@portal.skyloom.test/p"},
        {"https://portal.skyloom.test?s3cret", "https://portal.skyloom.test?xxx"},
        {"skyloom:aHR0cHM6Ly9zM2NyZXQ=", "skyloom:xxx"},
        {"data:text/html,s3cret", "data:xxx"},
        {"aHR0cHM6Ly9zM2NyZXQ=", "xxx"},
        {"/api/session?s3cret", "xxx"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(redactedUrl(c.url), c.redacted) << c.url;
    }
}

TEST(StringExtensionsTests, UrlsRedactedHidesTheQueriesOfEveryUrlInAText) {
    const struct {
        const char* text;
        const char* redacted;
    } cases[] = {
        {"Unable to detect a web browser to launch 'https://portal.skyloom.test/saml?sessionid=s3cret&state=s3cret'",
         "Unable to detect a web browser to launch 'https://portal.skyloom.test/saml?xxx'"},
        {"two: \"https://a.test/p\" and \"wss://u:s3cret@b.test:8443/ws#s3cret\" end",
         "two: \"https://a.test/p\" and \"wss://xxx@b.test:8443/ws#xxx\" end"},
        {"two: https://a.test/p?s3cret and \"wss://u:s3cret@b.test:8443/ws#s3cret\" end",
         "two: https://a.test/p?xxx#xxx"},
        // Qt writes a query decoded: "%20" as a space, "%27" as a quote.
        {"launch 'https://p.test/saml?relay=Team A&sessionid=s3cret&state=s3cret'", "launch 'https://p.test/saml?xxx'"},
        {"launch https://p.test/saml?relay=Team A&sessionid=s3cret&state=s3cret failed",
         "launch https://p.test/saml?xxx"},
        {"launch \"https://p.test/saml?relay=Team \"A\" B&sessionid=s3cret\" failed",
         "launch \"https://p.test/saml?xxx\" failed"},
        {"open https://p.test/My Files/f?token=s3cret now", "open https://p.test/My Files/f?xxx"},
        {"open https://p.test/p#access token=s3cret", "open https://p.test/p#xxx"},
        {"relay https://a.test/p?next=https://u:s3cret@b.test/c&token=s3cret end", "relay https://a.test/p?xxx"},
        {"first https://a.test/p?a=1 s3cret\nsecond https://b.test/q stays",
         "first https://a.test/p?xxx\nsecond https://b.test/q stays"},
        {"see https://a.test/path and more", "see https://a.test/path and more"},
        {"at the end:https://a.test/?s3cret", "at the end:https://a.test/?xxx"},
        {"(qrc://x/y?s3cret)", "(qrc://x/y?xxx"},
        {"no scheme ://host/?s3cret and 1://host?s3cret", "no scheme ://host/?s3cret and 1://host?s3cret"},
        {"nothing to hide", "nothing to hide"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(urlsRedacted(c.text), c.redacted) << c.text;
    }
}

} // namespace
} // namespace skyloom
