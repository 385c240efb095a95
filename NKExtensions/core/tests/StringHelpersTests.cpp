/*
 * Covers the text helpers: cutting and casing by user-perceived character, searching, hex and path
 * parsing, highlighting, random strings and localized lookups. The pure functions are checked with
 * tables of input and expected text. Random strings depend on the current RandomSource, and
 * lookups on the main bundle, the preferred languages and the resource registry, so those groups
 * run on fixtures and set up what they need before calling a helper. Non-ASCII text is written as
 * UTF-8 byte escapes, so its size in bytes differs from its length in characters.
 */
#include <gtest/gtest.h>

#include <set>

#include "NKExtensions/core/NKExtensionsBundle.hpp"
#include "NKExtensions/core/StringHelpers.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/Locale.hpp"
#include "platform/runtime/ResourceRegistry.hpp"
#include "platform/testkit/ScriptedRandomSource.hpp"
#include "platform/testkit/SeededRandomSource.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace {

TEST(StringHelpers, countsAndCutsUserPerceivedCharacters) {
    // Six bytes and four code points, but three characters: the accent belongs to the e before it.
    const std::string accented = "e\xCC\x81t\xC3\xA9";  // e + combining acute, t, é
    EXPECT_EQ(nk::length(accented), 3);
    EXPECT_EQ(nk::length("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD!"), 2);  // thumbs up with a skin tone
    struct Case {
        std::int64_t offset;
        const char* from;
        const char* to;
    };
    // Offsets count characters, so offset 1 cuts after the three bytes of the accented e. Both
    // halves of a row join to the full text, also when the offset is clamped to 0 or 3.
    const Case cases[] = {
        {0, "e\xCC\x81t\xC3\xA9", ""},  {1, "t\xC3\xA9", "e\xCC\x81"},
        {3, "", "e\xCC\x81t\xC3\xA9"},  {7, "", "e\xCC\x81t\xC3\xA9"},  // clamped
        {-2, "e\xCC\x81t\xC3\xA9", ""},                                 // clamped
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nk::substringFrom(accented, c.offset), c.from) << c.offset;
        EXPECT_EQ(nk::substringTo(accented, c.offset), c.to) << c.offset;
    }
    EXPECT_EQ(nk::firstCharacter(""), "");
    EXPECT_EQ(nk::firstCharacter(accented), "e\xCC\x81");
}

TEST(StringHelpers, caseHelpersTouchOnlyTheFirstCharacter) {
    struct Case {
        const char* in;
        const char* upper;
        const char* lower;
    };
    // The literals are split after \x9F because the escape would otherwise take the letter a as
    // another hex digit.
    const Case cases[] = {
        {"hello World", "Hello World", "hello World"},
        {"\xC3\x9F"
         "a",
         "SSa",
         "\xC3\x9F"
         "a"},  // ß upper-cases to two letters
        {"\xC3\x89t\xC3\xA9", "\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nk::stringWithFirstLetterUppercased(c.in), c.upper) << c.in;
        EXPECT_EQ(nk::stringWithFirstLetterLowercased(c.in), c.lower) << c.in;
    }
}

TEST(StringHelpers, camelCasesUnderscoreSeparatedWords) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The first word is lower-cased whole and later ones get one capital: Hello, WORLD, foo become
    // hello, World, Foo. An empty first word stops the walk at once, so "_lead" gives nothing.
    const Case cases[] = {
        {"Hello_WORLD_foo", "helloWorldFoo"},
        {"single", "single"},
        {"a__b", "a"},  // a second underscore right after the first stops the walk
        {"_lead", ""},
        {"a_ b", "aB"},  // blanks before a word are skipped
        {"", ""},
        {"   ", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nk::camelCasedString(c.in), c.out) << c.in;
    }
}

TEST(StringHelpers, searchesIgnoreCaseAndDiacriticsOrNothing) {
    struct Case {
        const char* text;
        const char* other;
        bool insensitive;
        bool literal;
    };
    // An empty search text is found by neither helper, unlike std::string::find, which reports a
    // match at 0.
    const Case cases[] = {
        {"Caf\xC3\xA9 Noir", "cafe", true, false},
        {"cafe", "CAF\xC3\x89", true, false},
        {"Hello", "ell", true, true},
        {"Hello", "", false, false},
        {"Hello", "xyz", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nk::nkContains(c.text, c.other), c.insensitive) << c.text << " / " << c.other;
        EXPECT_EQ(nk::containsCaseSensitive(c.text, c.other), c.literal) << c.text << " / " << c.other;
    }
}

TEST(StringHelpers, tagsAreReplacedLiterally) {
    // By default [br] becomes a newline, and tags match by exact case, so [BR] stays.
    EXPECT_EQ(nk::stringWithTag("a[br]b[BR]c"), "a\nb[BR]c");
    EXPECT_EQ(nk::stringWithTag("Hi {name}[nl]", {{"{name}", "Ann"}}, "[nl]"), "Hi Ann\n");
    EXPECT_EQ(nk::stringWithTag("plain"), "plain");
}

TEST(StringHelpers, hexColourTextsGiveSixDigitValuesOnly) {
    struct Case {
        const char* text;
        std::uint32_t value;
    };
    // After trimming blanks, upper-casing and removing one #, exactly six characters must be left:
    // "##FF8000" still has seven. The scan then takes an 0X prefix and stops at the first
    // character that is no hex digit, so "0XABCD" gives 0xABCD and "12ZZ56" gives 0x12. A rejected
    // text gives 0, the same value as black.
    const Case cases[] = {
        {"FF8000", 0xFF8000},
        {"#ff8000", 0xFF8000},
        {"  #ff8000\n", 0xFF8000},
        {"abcdef", 0xABCDEF},
        {"#FFF", 0},
        {"#FF8000CC", 0},
        {"", 0},
        {"FF800", 0},
        {"FF80000", 0},
        {"##FF8000", 0},
        {"0XABCD", 0xABCD},
        {"0xabcd", 0xABCD},  // upper-cased first
        {"GG0000", 0},
        {"12ZZ56", 0x12},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nk::convertHexStringToUInt32(c.text), c.value) << c.text;
    }
}

TEST(StringHelpers, pathHelpersFollowPathTextSemantics) {
    EXPECT_EQ(nk::lastPathComponent("/tmp/scratch.tiff"), "scratch.tiff");
    EXPECT_EQ(nk::lastPathComponent("/a/b/"), "b");
    EXPECT_EQ(nk::pathExtension("/tmp/scratch.tiff"), "tiff");
    // A leading dot belongs to the name and does not start an extension.
    EXPECT_EQ(nk::pathExtension(".profile"), "");
    EXPECT_EQ(nk::stringByDeletingLastPathComponent("/tmp/scratch.tiff"), "/tmp");
    EXPECT_EQ(nk::stringByDeletingPathExtension("/tmp/scratch.tiff"), "/tmp/scratch");
    EXPECT_EQ(nk::pathComponents("/tmp/scratch"), (std::vector<std::string>{"/", "tmp", "scratch"}));
    EXPECT_EQ(nk::stringByAppendingPathComponent("/tmp/", "/x"), "/tmp/x");
    EXPECT_EQ(nk::stringByAppendingPathExtension("/tmp/a", "txt"), "/tmp/a.txt");
    // An extension holding a slash would add a path component, so it is refused with an empty
    // optional.
    EXPECT_FALSE(nk::stringByAppendingPathExtension("/tmp/a", "t/x").has_value());
    // Leading blanks are skipped and reading stops at the k; a text that starts with no number
    // gives 0.
    EXPECT_FLOAT_EQ(nk::floatValue("  3.5kg"), 3.5f);
    EXPECT_EQ(nk::floatValue("kg"), 0.0f);
}

TEST(StringHelpers, highlightReplacesTheDefaultsOnTheFirstMatchOnly) {
    pf::TextAttributes defaults;
    defaults.font = pf::UIFont::system(17);
    defaults.foregroundColor = pf::UIColor::blue();
    pf::TextAttributes highlighted;
    // No font is set here, so a match must lose the default font: the attributes are replaced, not
    // merged.
    highlighted.foregroundColor = pf::UIColor::black();
    struct Case {
        std::optional<std::string> search;
        std::optional<pf::Range> highlightedRange;
    };
    // "Le" takes positions 0 and 1 and the blank 2, so the first match covers 3 to 6 and the
    // second, from 8, keeps the defaults.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"xyz", std::nullopt},
        {"cafe", pf::Range{3, 4}},
        {"CAF\xC3\x89", pf::Range{3, 4}},
    };
    for (const auto& c : cases) {
        auto text =
            nk::highlightedAttributedString("Le caf\xC3\xA9 caf\xC3\xA9", defaults, c.search, highlighted);
        EXPECT_EQ(text.string(), "Le caf\xC3\xA9 caf\xC3\xA9");
        for (std::int64_t i = 0; i < text.length(); ++i) {
            const bool inside =
                c.highlightedRange && i >= c.highlightedRange->loc && i < c.highlightedRange->end();
            EXPECT_EQ(text.attributes(i), inside ? highlighted : defaults) << i;
        }
    }
}

class RandomStringsTest : public pf::test::VirtualClockTest {};

TEST_F(RandomStringsTest, drawEachCharacterFromTheAlphabet) {
    // With the seed fixed, the 50 * 15 = 750 draws per alphabet repeat from run to run, so the
    // check that even the 62-character alphabet turns up complete gives a steady result.
    pf::RandomSource::setCurrent(std::make_shared<pf::test::SeededRandomSource>(42));
    struct Case {
        std::function<std::string(std::int64_t)> make;
        std::string alphabet;
    };
    const Case cases[] = {
        {nk::randomHexStringWithLength, "abcdef0123456789"},
        {nk::randomAlphaNumericStringWithLength,
         "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"},
        {nk::randomDigitStringWithLength, "0123456789"},
        {[](std::int64_t n) { return nk::generateId(n); },
         "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.make(0), "");
        std::set<char> seen;
        for (int round = 0; round < 50; ++round) {
            const std::string s = c.make(15);
            ASSERT_EQ(s.size(), 15u);
            for (char ch : s) {
                ASSERT_NE(c.alphabet.find(ch), std::string::npos) << s;
                seen.insert(ch);
            }
        }
        EXPECT_EQ(seen.size(), c.alphabet.size());
    }
    EXPECT_EQ(nk::generateId().size(), 10u);
}

TEST_F(RandomStringsTest, drawsIndexesInOrderFromTheSource) {
    // Draws are positions counted from 0: 0, 15 and 9 pick a, 9 and 3 from "abcdef0123456789", and
    // 61 picks the last of the 62 alphanumeric characters.
    pf::RandomSource::setCurrent(
        std::make_shared<pf::test::ScriptedRandomSource>(std::vector<std::uint32_t>{0, 15, 9, 61}));
    EXPECT_EQ(nk::randomHexStringWithLength(3), "a93");
    EXPECT_EQ(nk::randomAlphaNumericStringWithLength(1), "9");
    EXPECT_THROW(nk::randomString(-1, u"ab"), pf::ProgrammingError);
    EXPECT_THROW(nk::randomString(2, u""), pf::ProgrammingError);
    // An empty alphabet is accepted for length 0, where nothing has to be drawn.
    EXPECT_EQ(nk::randomString(0, u""), "");
}

class LocalizationTest : public pf::test::VirtualClockTest {
protected:
    void hostStrings(pf::Bundle::Strings strings) {
        // The texts go into the main bundle's default table for English, which the library lookup
        // tries before its own table.
        pf::Bundle::main()->addStrings(pf::Bundle::kDefaultTable, "en", std::move(strings));
    }
};

TEST_F(LocalizationTest, localizedTurnsFormatSpecifiersIntoObjectForm) {
    hostStrings({{"greeting", "Hello %s, you are %1$s"}});
    EXPECT_EQ(nk::localized("greeting"), "Hello %@, you are %1$@");
    // A key without an entry is returned as its own text, and goes through the same rewriting.
    EXPECT_EQ(nk::localized("missing %s and %2$s"), "missing %@ and %2$@");
}

TEST_F(LocalizationTest, libraryTextsComeFromTheHostFirstThenTheLibraryTable) {
    hostStrings({{"NKExtensions.common.actions.ok", "Okay"}, {"KB", "KB"}});
    struct Case {
        const char* key;
        const char* text;
    };
    const Case cases[] = {
        {"NKExtensions.common.actions.ok", "Okay"},        // the host's own text
        {"NKExtensions.common.actions.cancel", "Cancel"},  // only the library knows it
        {"KB", "KB"},                                      // a host text equal to its key counts as missing
        {"NKExtensions.unknown", "NKExtensions.unknown"},  // nobody knows it
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nk::NKExtensionsLocalizedString(c.key), c.text) << c.key;
    }
}

TEST_F(LocalizationTest, libraryTableFollowsThePreferredLanguage) {
    // A language with a region still finds the French texts.
    pf::Locale::setPreferredLanguages({"fr-FR"});
    EXPECT_EQ(nk::NKExtensionsLocalizedString("KB"), "Ko");
    EXPECT_EQ(nk::NKExtensionsLocalizedString("NKExtensions.common.actions.cancel"), "Annuler");
}

TEST_F(LocalizationTest, libraryImagesComeOnlyFromTheLibraryBundle) {
    pf::UIImage hostOnly(std::make_shared<pf::Bitmap>(1, 1));
    // Images are filed under kind, bundle name and image name, so this one, filed under the host,
    // is not found by a lookup in the library bundle.
    pf::ResourceRegistry::shared()->add(pf::kImageKind, pf::Bundle::main()->name(), "hostOnly",
                                        std::any(hostOnly));
    EXPECT_FALSE(nk::NKExtensionsImage("hostOnly").has_value());
    // This literal has to match the library bundle's name, which the last check confirms.
    pf::ResourceRegistry::shared()->add(pf::kImageKind, "NKExtensions", "mine", std::any(hostOnly));
    EXPECT_EQ(nk::NKExtensionsImage("mine"), hostOnly);
    EXPECT_EQ(nk::NKExtensionsBundle()->name(), "NKExtensions");
}

}  // namespace
