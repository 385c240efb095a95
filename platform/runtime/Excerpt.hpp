// Short, printable excerpts of text that came from outside (bot files, server answers, imported
// documents), for error texts and log lines that quote it.
//
// An excerpt is valid UTF-8 on one line whatever the text holds: a byte that is not part of
// valid UTF-8 reads `\xFF`, a line break `\n`, a carriage return `\r`, a tab `\t`, and any other
// control character (U+0000–U+001F, U+007F–U+009F) `\u001B`; so does each character that
// reorders or breaks a line in a viewer that applies it: the bidi controls (U+061C, U+200E,
// U+200F, U+202A–U+202E, U+2066–U+2069) and the line and paragraph separators (U+2028, U+2029),
// as in `\u202E`. Other characters are kept as they are. A text longer than the limit is cut on a code point
// boundary and the cut is marked with "…"; the limit counts the characters the excerpt shows, the escapes'
// and the mark's included, so an excerpt never shows more than `maxLength` characters.
//
// Stateless free functions; any thread may call them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

// The characters an excerpt shows at most, unless a caller asks for another limit.
inline constexpr std::size_t kExcerptLength = 40;

// Which part of a long text an excerpt keeps: its start (a value, an id), or its end (what a
// parser had read when it stopped).
enum class ExcerptKeeps { start, end };

// The text as an excerpt of at most `maxLength` characters (at least 1).
std::string excerpt(std::string_view text, ExcerptKeeps keeps = ExcerptKeeps::start,
                    std::size_t maxLength = kExcerptLength);

// The excerpt of the text's start in double quotes: "text", "a long tex…".
std::string quotedExcerpt(std::string_view text);

// The whole text with the excerpt's escapes, never cut: for a name from outside that a line gives
// whole, such as a file's path ("bots/a\u001B[31m.json").
std::string printable(std::string_view text);

// The whole text in double quotes, with the escapes of `printable()` and a backslash before each
// double quote and backslash of its own: a name that a line gives whole and that a reader may
// paste as a string literal, as in a call the line shows ("a\"b\u202E" for a"b and U+202E).
std::string quotedPrintable(std::string_view text);

// The text as a sentence that another may follow: with a full stop, unless it is empty or ends
// with a full stop, an exclamation or a question mark already.
std::string asSentence(std::string text);

// The items as a sentence lists them: "a", "a and b", "a, b and c"; "" for none.
std::string listed(const std::vector<std::string>& items);

}  // namespace pf
