/*
 * Checks how text from outside is made fit to show: excerpt() shortens it, printable() keeps it
 * whole, and the quoted forms wrap it in quotes. Control characters, bidi controls and bytes that
 * are not UTF-8 come out as visible escapes, while ordinary accents and emoji stay. The tests are
 * mostly tables of input and expected text, and the large excerpt table also checks that the
 * result is valid UTF-8 and within the length limit.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/runtime/Excerpt.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/runtime/Utf8.hpp"

namespace pf {
namespace {

// The characters (code points) of a valid UTF-8 text.
std::size_t codePoints(std::string_view text) {
    std::size_t count = 0;
    // Steps over whole sequences, so "a…" is four bytes but counts as two.
    for (std::size_t at = 0; at < text.size(); at += utf8SequenceLength(text, at)) {
        ++count;
    }
    return count;
}

TEST(Excerpt, showsOutsideTextShortOnOneLineAndAsValidUtf8) {
    const std::string forty(40, 'a');
    const std::string eAcute = "\xC3\xA9";
    struct Case {
        const char* name;
        // Some literals are split after a hex escape, as in "ab\xFF" "c", because the escape would
        // otherwise take the following hex digit as part of itself. The zero byte is added as a
        // char, since a C string would end there.
        std::string text;
        ExcerptKeeps keeps;
        std::string expected;
    } cases[] = {
        {"empty", "", ExcerptKeeps::start, ""},
        {"short", "Ann", ExcerptKeeps::start, "Ann"},
        {"accents, emoji and quotes stay", "caf\xC3\xA9 \xF0\x9F\x98\x80 \"x\" \\", ExcerptKeeps::start,
         "caf\xC3\xA9 \xF0\x9F\x98\x80 \"x\" \\"},
        {"exactly the limit", forty, ExcerptKeeps::start, forty},
        {"one over the limit", forty + "b", ExcerptKeeps::start, std::string(39, 'a') + "…"},
        {"long, its end kept", "b" + forty, ExcerptKeeps::end, "…" + std::string(39, 'a')},
        {"cut after a character of two bytes", std::string(38, 'a') + eAcute + "zz", ExcerptKeeps::start,
         std::string(38, 'a') + eAcute + "…"},
        {"an emoji is never split", std::string(38, 'a') + "\xF0\x9F\x98\x80\xF0\x9F\x98\x80zz",
         ExcerptKeeps::start, std::string(38, 'a') + "\xF0\x9F\x98\x80…"},
        {"an emoji is never split at the end", "zz\xF0\x9F\x98\x80" + std::string(38, 'a'), ExcerptKeeps::end,
         "…\xF0\x9F\x98\x80" + std::string(38, 'a')},
        {"a byte that is not UTF-8",
         "ab\xFF"
         "c",
         ExcerptKeeps::start, "ab\\xFFc"},
        {"a truncated sequence and a lone continuation byte", "\xE2\x82 \x80", ExcerptKeeps::start,
         "\\xE2\\x82 \\x80"},
        {"an overlong and a surrogate", "\xC0\xAF\xED\xA0\x80", ExcerptKeeps::start,
         "\\xC0\\xAF\\xED\\xA0\\x80"},
        {"line breaks and tabs", "a\nb\r\nc\td", ExcerptKeeps::start, "a\\nb\\r\\nc\\td"},
        {"other control characters", std::string("\x1B[0m\x7F") + '\0' + "\xC2\x85", ExcerptKeeps::start,
         "\\u001B[0m\\u007F\\u0000\\u0085"},
        {"bidi controls and line separators",
         "\xE2\x80\xAE"
         "evil\xE2\x81\xA6x\xE2\x80\xA8y\xE2\x80\xA9z",
         ExcerptKeeps::start, "\\u202Eevil\\u2066x\\u2028y\\u2029z"},
        {"marks, embeddings and isolates", "\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C\xE2\x80\xAA\xE2\x81\xA9",
         ExcerptKeeps::start, "\\u200E\\u200F\\u061C\\u202A\\u2069"},
        {"their neighbours and the emoji joiner stay",
         "\xE2\x80\x8D\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA", ExcerptKeeps::start,
         "\xE2\x80\x8D\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"},
        {"a bidi control at the end of a long text", std::string(100, 'a') + "\xE2\x80\xAE",
         ExcerptKeeps::end, "…" + std::string(33, 'a') + "\\u202E"},
        {"escapes count as the characters they show", std::string(36, 'a') + "\xFF\xFF", ExcerptKeeps::start,
         std::string(36, 'a') + "…"},
        {"a long text ending in a bad byte keeps the byte", std::string(100000, 'a') + "\xFF",
         ExcerptKeeps::end, "…" + std::string(35, 'a') + "\\xFF"},
        {"a long text ending in a bad byte, from its start", std::string(100000, 'a') + "\xFF",
         ExcerptKeeps::start, std::string(39, 'a') + "…"},
        {"the end of a text that starts mid-character", "\x80\x80\x80\x80\x80" + std::string(40, 'a'),
         ExcerptKeeps::end, "…" + std::string(39, 'a')},
    };
    for (const Case& c : cases) {
        const std::string shown = excerpt(c.text, c.keeps);
        EXPECT_EQ(shown, c.expected) << c.name;
        EXPECT_TRUE(isValidUtf8(shown)) << c.name;
        // The limit is on characters and not bytes: 38 letters, an emoji and an ellipsis are 40
        // characters but 45 bytes.
        EXPECT_LE(codePoints(shown), kExcerptLength) << c.name;
    }
}

TEST(Excerpt, keepsWithinAnyLimitAndQuotes) {
    // The ellipsis uses one of the four places, which leaves three letters.
    EXPECT_EQ(excerpt("abcdef", ExcerptKeeps::start, 4), "abc…");
    EXPECT_EQ(excerpt("abcdef", ExcerptKeeps::end, 4), "…def");
    EXPECT_EQ(excerpt("abcdef", ExcerptKeeps::start, 1), "…");
    // A cut text shows at least the ellipsis, so a limit of 0 still gives one character.
    EXPECT_EQ(excerpt("abcdef", ExcerptKeeps::end, 0), "…");
    EXPECT_EQ(excerpt("a", ExcerptKeeps::start, 1), "a");
    EXPECT_EQ(quotedExcerpt("n1"), "\"n1\"");
    // The quotes come on top of the limit: 39 letters, the ellipsis and two quotes make 42
    // characters.
    EXPECT_EQ(quotedExcerpt(std::string(50, 'x') + "\n"), "\"" + std::string(39, 'x') + "…\"");
}

// A name from outside given whole: every control character and stray byte escaped, nothing cut.
TEST(Excerpt, printableKeepsAWholeNameWithItsControlCharactersEscaped) {
    // Far longer than an excerpt may be, so any cut would show.
    const std::string longName(5000, 'n');
    const struct Case {
        std::string text;
        std::string shown;
    } cases[] = {
        {"/home/a/Library/bots/kay_1.json", "/home/a/Library/bots/kay_1.json"},
        {"bots/\x1B[2J\x1B[31mkay.json", "bots/\\u001B[2J\\u001B[31mkay.json"},
        {"kay\nThe bot is registered.\r\t.json", "kay\\nThe bot is registered.\\r\\t.json"},
        {"bell\x07 csi\xC2\x9B stray\xFF caf\xC3\xA9", "bell\\u0007 csi\\u009B stray\\xFF caf\xC3\xA9"},
        {"photo\xE2\x80\xAEgnp.exe", "photo\\u202Egnp.exe"},
        {"a\xE2\x80\xA8"
         "b\xE2\x80\xA9"
         "c\xD8\x9C\xE2\x81\xA7"
         "d",
         "a\\u2028b\\u2029c\\u061C\\u2067d"},
        {longName + "\n", longName + "\\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printable(c.text), c.shown);
    }
}

// A name quoted whole reads as the string literal of the name: its quotes and backslashes are
// escaped besides what printable() escapes, so that the text between the quotes is the name
// again when pasted as a literal, and never ends the quotes early.
TEST(Excerpt, quotedPrintableReadsAsTheStringLiteralOfTheName) {
    // Longer than the 40 characters of an excerpt, to show that quoting alone cuts nothing.
    const std::string longId(200, 'm');
    const struct Case {
        std::string text;
        // Raw strings show the output exactly as it is printed. In C:\new\tab the doubled
        // backslashes matter: with single ones the pasted literal would read \n and \t as a line
        // break and a tab.
        std::string shown;
    } cases[] = {
        {"m1", R"("m1")"},
        {longId, "\"" + longId + "\""},
        {"a\"); evil(\"", R"("a\"); evil(\"")"},
        {"C:\\new\\tab", R"("C:\\new\\tab")"},
        {"line\nbreak\x1B[31m\xE2\x80\xAE", R"("line\nbreak\u001B[31m\u202E")"},
        {"", R"("")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quotedPrintable(c.text), c.shown);
    }
}

}  // namespace
}  // namespace pf
