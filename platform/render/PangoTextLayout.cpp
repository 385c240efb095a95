#include "platform/render/PangoTextLayout.hpp"

#include <pango/pangocairo.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/render/PangoFonts.hpp"

namespace pf {

namespace {

struct LayoutDeleter {
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};

// UTF-16 → UTF-8, remembering the byte offset of every UTF-16 index (plus the end) so that
// ranges counted in UTF-16 can be handed to pango, which counts bytes. Unpaired surrogates
// become U+FFFD.
//
// A base carries at most kMostNonStarters characters that extend it (combining marks, spacing
// marks, joiners), as in Unicode's Stream-Safe Text Format; the ones after them are left out
// of what is laid out and drawn, and their indexes lead to the last one kept before them.
// Real text never stacks that many, and those past it would be drawn over the ones before, in
// a column that rises out of the line: leaving them out changes nothing a reader can read,
// while shaping one character of thousands of marks takes pango seconds. (A joiner such as
// U+034F, as that format inserts, would keep them in the same character and cost the same.)
struct Utf8Text {
    std::string bytes;
    std::vector<std::size_t> offsetOf16;  // size = UTF-16 length + 1
};

constexpr int kMostNonStarters = 30;

bool extendsTheCharacterBefore(char32_t cp) {
    if (u_getCombiningClass(static_cast<UChar32>(cp)) != 0) {
        return true;
    }
    switch (u_getIntPropertyValue(static_cast<UChar32>(cp), UCHAR_GRAPHEME_CLUSTER_BREAK)) {
        case U_GCB_EXTEND:
        case U_GCB_SPACING_MARK:
        case U_GCB_ZWJ:
            return true;
        default:
            return false;
    }
}

// Writes `cp` as UTF-8 at `out`; returns the end of what it wrote.
char* writeUtf8(char* out, char32_t cp) {
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// Every character below U+0300 (the first combining mark) starts a character of its own.
constexpr char32_t kFirstExtendingCharacter = 0x0300;

// Written through plain pointers into storage sized once: a text of a million characters is
// converted for every layout made of it, and a build without optimisations would otherwise
// spend longer here, growing the two containers a character at a time, than pango spends
// laying the text out.
Utf8Text toUtf8(const std::u16string& text) {
    Utf8Text result;
    // A UTF-16 unit becomes at most 3 bytes (a pair of them, 4).
    result.bytes.resize(text.size() * 3);
    result.offsetOf16.resize(text.size() + 1);
    char* const bytes = result.bytes.data();
    char* out = bytes;
    std::size_t* offset = result.offsetOf16.data();
    const char16_t* const units = text.data();
    const std::size_t length = text.size();
    int nonStarters = 0;
    std::size_t lastKept = 0;
    for (std::size_t i = 0; i < length;) {
        const char16_t unit = units[i];
        if (unit < kFirstExtendingCharacter) {
            nonStarters = 0;
            lastKept = static_cast<std::size_t>(out - bytes);
            *offset++ = lastKept;
            out = writeUtf8(out, unit);
            ++i;
            continue;
        }
        char32_t cp = unit;
        std::size_t count = 1;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                 (static_cast<char32_t>(units[i + 1]) - 0xDC00);
            count = 2;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            cp = 0xFFFD;
        }
        i += count;
        nonStarters = extendsTheCharacterBefore(cp) ? nonStarters + 1 : 0;
        // A character left out maps to the last one kept before it, so that the character
        // after it is the only one found at its own bytes. The low half of a pair maps to the
        // start of the pair's bytes.
        const bool kept = nonStarters <= kMostNonStarters;
        if (kept) {
            lastKept = static_cast<std::size_t>(out - bytes);
        }
        for (std::size_t k = 0; k < count; ++k) {
            *offset++ = lastKept;
        }
        if (kept) {
            out = writeUtf8(out, cp);
        }
    }
    *offset = static_cast<std::size_t>(out - bytes);
    result.bytes.resize(*offset);
    return result;
}

// Pango counts in 1/1024 points in an int; coordinates beyond this cannot be held.
constexpr double kMaxCoordinate = 2e6;

// The widest line whose glyphs pango places right (in pango units): it places them in an int.
constexpr std::int64_t kMostPlacedWidth = INT_MAX / 2;

// Points → pango units, clamped into what pango can hold and rounded to the nearest unit: a
// width that a layout computed as a difference of edges may land a hair below the measured
// width of a text, and truncating it would wrap or cut the text's last word.
int pangoUnits(double points) {
    if (!std::isfinite(points)) {
        return 0;
    }
    return static_cast<int>(std::lround(std::clamp(points, -kMaxCoordinate, kMaxCoordinate) * PANGO_SCALE));
}

guint16 channel(double v) {
    return static_cast<guint16>(std::clamp(v, 0.0, 1.0) * 65535.0 + 0.5);
}

void insertAttribute(PangoAttrList* list, PangoAttribute* attr, std::size_t start, std::size_t end) {
    attr->start_index = static_cast<guint>(start);
    attr->end_index = static_cast<guint>(end);
    pango_attr_list_insert(list, attr);
}

void insertColor(PangoAttrList* list, const TextRgba& c, std::size_t start, std::size_t end) {
    insertAttribute(list, pango_attr_foreground_new(channel(c.r), channel(c.g), channel(c.b)), start, end);
    // An alpha of 0 means "unset" to pango; the faintest real alpha stands in for it.
    guint16 alpha = std::max<guint16>(channel(c.a), 1);
    insertAttribute(list, pango_attr_foreground_alpha_new(alpha), start, end);
}

// A word of nothing but letters (and their marks, and soft hyphens) is language: broken across
// lines it takes a hyphen. Any other word (a uuid, an address, a file name, a quoted name) is
// an identifier, and a hyphen drawn where it breaks would read as one of its characters: pango
// is told to break it without one.
//
// Only the identifiers that a line starts inside are told, found in the layout made without
// the attribute: pango spends time in proportion to the text for each range of the attribute,
// so one range per word of a long text would cost the square of its length. A word narrower
// than a line is never broken between its characters, and the words that are broken stay so
// when their hyphens go. Consecutive broken identifiers share one range, as the words between
// them are not broken where the attribute would matter.
bool insertNoHyphensInBrokenIdentifiers(PangoAttrList* list, PangoLayout* layout, const std::string& bytes) {
    const char* const text = bytes.c_str();
    const auto isSpace = [&](std::size_t at) { return g_unichar_isspace(g_utf8_get_char(text + at)); };
    // Where lines start inside a word, in order.
    std::vector<std::size_t> insideWords;
    for (GSList* line = pango_layout_get_lines_readonly(layout); line; line = line->next) {
        const auto start = static_cast<std::size_t>(static_cast<PangoLayoutLine*>(line->data)->start_index);
        if (start > 0 && start < bytes.size() && !isSpace(start) &&
            !isSpace(static_cast<std::size_t>(g_utf8_prev_char(text + start) - text))) {
            insideWords.push_back(start);
        }
    }
    if (insideWords.empty()) {
        return false;
    }
    std::optional<std::pair<std::size_t, std::size_t>> range;
    bool inserted = false;
    const auto flush = [&] {
        if (range) {
            insertAttribute(list, pango_attr_insert_hyphens_new(FALSE), range->first, range->second);
            inserted = true;
            range.reset();
        }
    };
    auto next = insideWords.begin();
    std::optional<std::size_t> word;
    bool identifier = false;
    const auto endWord = [&](std::size_t at) {
        if (!word) {
            return;
        }
        bool broken = false;
        while (next != insideWords.end() && *next < at) {
            broken = broken || *next > *word;
            ++next;
        }
        if (broken && identifier) {
            range = range ? std::pair{range->first, at} : std::pair{*word, at};
        } else if (broken) {
            flush();
        }
        word.reset();
    };
    for (std::size_t at = 0; at < bytes.size();
         at = static_cast<std::size_t>(g_utf8_next_char(text + at) - text)) {
        const gunichar c = g_utf8_get_char(text + at);
        if (g_unichar_isspace(c)) {
            endWord(at);
            continue;
        }
        if (!word) {
            word = at;
            identifier = false;
        }
        identifier = identifier || !(g_unichar_isalpha(c) || g_unichar_ismark(c) || c == 0x00AD);
    }
    endWord(bytes.size());
    flush();
    return inserted;
}

// Pango wraps one item of text at a time and shapes the whole rest of an item again for every
// line it breaks inside it, so an item of n characters that fills many lines costs n² / line
// length; and it sums an item's width in a 32-bit count of 1/1024 points, which an item of a
// few hundred thousand characters overflows (the text is then laid out as one line of no
// width). So the text is cut into runs that pango shapes as items of their own: every other
// run carries an attribute that changes nothing drawn (a rise of 0), which is enough to end an
// item. Between words, a run ends at the first word that starts kTextPiece bytes after the
// last cut; words longer than kLongWord bytes are cut into runs of about kWordPiece bytes.
// Runs end only between user-perceived characters (grapheme clusters), in every script; pango
// shapes each item with the text around it, so letters of a joining script keep their joined
// forms across a cut. No cut follows a virama or a joiner, which join the next letter into a
// conjunct or a ligature that both halves must be shaped together to form.
constexpr std::size_t kTextPiece = 2048;
constexpr std::size_t kLongWord = 512;
constexpr std::size_t kWordPiece = 128;

bool joinsTheNextCharacter(gunichar c) {
    return c == 0x200C || c == 0x200D || u_getCombiningClass(static_cast<UChar32>(c)) == 9;
}

struct BreakIteratorDeleter {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};
struct UTextDeleter {
    void operator()(UText* text) const { utext_close(text); }
};

// Cuts inside the word [start, end) of `text`, about every kWordPiece bytes, appended to `cuts`.
void cutLongWord(UBreakIterator* characters, const char* text, std::size_t start, std::size_t end,
                 std::vector<std::size_t>& cuts) {
    std::size_t last = start;
    for (;;) {
        // The first character boundary at least a piece after the last cut that no joiner leads
        // up to.
        int32_t at = ubrk_following(characters, static_cast<int32_t>(last + kWordPiece - 1));
        while (at != UBRK_DONE && static_cast<std::size_t>(at) < end &&
               joinsTheNextCharacter(g_utf8_get_char(g_utf8_prev_char(text + at)))) {
            at = ubrk_next(characters);
        }
        if (at == UBRK_DONE || static_cast<std::size_t>(at) + kWordPiece / 2 >= end) {
            return;
        }
        last = static_cast<std::size_t>(at);
        cuts.push_back(last);
    }
}

void insertItemCuts(PangoAttrList* list, const std::string& bytes) {
    // The break iterator counts in 32 bits; no text the framework holds comes near it.
    if (bytes.size() <= kLongWord || bytes.size() >= static_cast<std::size_t>(INT32_MAX) - kTextPiece) {
        return;
    }
    const char* const text = bytes.c_str();
    std::unique_ptr<UBreakIterator, BreakIteratorDeleter> characters;
    std::unique_ptr<UText, UTextDeleter> utext;
    const auto breakIterator = [&]() -> UBreakIterator* {
        if (!characters) {
            UErrorCode status = U_ZERO_ERROR;
            utext.reset(utext_openUTF8(nullptr, text, static_cast<int64_t>(bytes.size()), &status));
            characters.reset(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
            if (characters) {
                ubrk_setUText(characters.get(), utext.get(), &status);
            }
            if (U_FAILURE(status)) {
                characters.reset();
            }
        }
        return characters.get();
    };
    std::vector<std::size_t> cuts{0};
    std::optional<std::size_t> word;
    for (std::size_t at = 0;; at = static_cast<std::size_t>(g_utf8_next_char(text + at) - text)) {
        const bool space = at >= bytes.size() || g_unichar_isspace(g_utf8_get_char(text + at));
        if (space && word) {
            if (at - *word > kLongWord) {
                if (UBreakIterator* iterator = breakIterator()) {
                    cutLongWord(iterator, text, *word, at, cuts);
                }
            }
            word.reset();
        } else if (!space && !word) {
            word = at;
            if (at - cuts.back() >= kTextPiece) {
                cuts.push_back(at);
            }
        }
        if (at >= bytes.size()) {
            break;
        }
    }
    cuts.push_back(bytes.size());
    for (std::size_t k = 0; k + 1 < cuts.size(); k += 2) {
        insertAttribute(list, pango_attr_rise_new(0), cuts[k], cuts[k + 1]);
    }
}

}  // namespace

struct PangoTextLayout::Impl {
    std::unique_ptr<PangoLayout, LayoutDeleter> layout;
    Utf8Text text;
    double lineHeight = 0;
    TextLayoutAlignment alignment = TextLayoutAlignment::Natural;

    // How far each line stands from where pango places it (pango units), and the rows it
    // covers. Pango puts the lines of a right-to-left paragraph at the other side than the
    // alignment asks (left for right, right for left); with a side asked for, those lines are
    // moved there. Found once, only for layouts aligned to a side.
    struct LineShift {
        int top = 0;
        int bottom = 0;
        int shift = 0;
    };
    std::vector<LineShift> shifts;
    bool shiftsFound = false;

    const std::vector<LineShift>& lineShifts() {
        if (shiftsFound) {
            return shifts;
        }
        shiftsFound = true;
        if (alignment != TextLayoutAlignment::Left && alignment != TextLayoutAlignment::Right) {
            return shifts;
        }
        PangoRectangle whole;
        pango_layout_get_extents(layout.get(), nullptr, &whole);
        const int width = pango_layout_get_width(layout.get());
        const int room = width > 0 ? width : whole.width;
        bool moved = false;
        PangoLayoutIter* iter = pango_layout_get_iter(layout.get());
        do {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            int top = 0;
            int bottom = 0;
            pango_layout_iter_get_line_yrange(iter, &top, &bottom);
            const int wanted = alignment == TextLayoutAlignment::Left ? 0 : room - logical.width;
            const int shift = wanted - logical.x;
            moved = moved || shift != 0;
            shifts.push_back({top, bottom, shift});
        } while (pango_layout_iter_next_line(iter));
        pango_layout_iter_free(iter);
        if (!moved) {
            shifts.clear();
        }
        return shifts;
    }

    // The shift of line `line` (pango units).
    int shiftOfLine(int line) {
        const auto& all = lineShifts();
        return line >= 0 && static_cast<std::size_t>(line) < all.size()
                   ? all[static_cast<std::size_t>(line)].shift
                   : 0;
    }

    // The shift of the line at the height `y` (pango units).
    int shiftAtHeight(int y) {
        const auto& all = lineShifts();
        if (all.empty()) {
            return 0;
        }
        for (const LineShift& line : all) {
            if (y < line.bottom) {
                return line.shift;
            }
        }
        return all.back().shift;
    }

    // The number of the line holding the byte `byte` (the next line's, at a wrapped line's end).
    int lineOf(std::size_t byte) const {
        int line = 0;
        int x = 0;
        pango_layout_index_to_line_x(layout.get(), static_cast<int>(byte), FALSE, &line, &x);
        return line;
    }

    // Where the user-perceived character that ends at `end` starts, not before `from`: back
    // over the marks, modifiers and joined characters that extend it.
    std::size_t characterStartBefore(std::size_t end, std::size_t from) const {
        const char* bytes = text.bytes.data();
        const char* at = g_utf8_prev_char(bytes + end);
        while (at > bytes + from) {
            const char* before = g_utf8_prev_char(at);
            if (!extendsTheCharacterBefore(g_utf8_get_char(at)) && g_utf8_get_char(before) != 0x200D) {
                break;
            }
            at = before;
        }
        return static_cast<std::size_t>(at - bytes);
    }

    // Whether line `line` wraps inside a word: the next line is not a new paragraph, and the
    // line does not end in a space.
    bool wrapsInsideWord(int line) const {
        PangoLayoutLine* here = pango_layout_get_line_readonly(layout.get(), line);
        PangoLayoutLine* next = pango_layout_get_line_readonly(layout.get(), line + 1);
        if (!here || !next || next->is_paragraph_start || here->length <= 0) {
            return false;
        }
        const auto end = static_cast<std::size_t>(here->start_index + here->length);
        const gunichar last = g_utf8_get_char(g_utf8_prev_char(text.bytes.data() + end));
        return !g_unichar_isspace(last) && last != 0x2028;
    }

    // With `atLineEnd`, the line a caret at `byte` stands at the end of: the one before the
    // line it starts, when that one wraps inside a word.
    std::optional<int> lineEndingAt(std::size_t byte, bool atLineEnd) const {
        if (!atLineEnd || byte == 0) {
            return std::nullopt;
        }
        const int line = lineOf(byte);
        PangoLayoutLine* here = pango_layout_get_line_readonly(layout.get(), line);
        if (line == 0 || !here || static_cast<std::size_t>(here->start_index) != byte ||
            !wrapsInsideWord(line - 1)) {
            return std::nullopt;
        }
        return line - 1;
    }

    // Each line with its origin in the layout (pango units): where pango's layout drawing
    // places it. Found at the first draw and kept, so that drawing again walks no iterator
    // (pango allocates one, and its line extents, each time a whole layout is drawn).
    struct PlacedLine {
        PangoLayoutLine* line = nullptr;
        int x = 0;
        int baseline = 0;
        // The rows its glyphs and its box cover, so that a line outside the drawn area is
        // skipped (a text of thousands of lines draws only the few that show).
        int top = 0;
        int bottom = 0;
        // Its width summed in 64 bits: wider than pango can place glyphs in, it is drawn piece
        // by piece (drawWideLine).
        std::int64_t width = 0;
    };
    std::vector<PlacedLine> placedLines;
    bool linesPlaced = false;

    const std::vector<PlacedLine>& lines() {
        if (!linesPlaced) {
            linesPlaced = true;
            PangoLayoutIter* iter = pango_layout_get_iter(layout.get());
            int number = 0;
            do {
                PangoRectangle ink;
                PangoRectangle logical;
                pango_layout_iter_get_line_extents(iter, &ink, &logical);
                PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
                placedLines.push_back({pango_layout_line_ref(line), logical.x + shiftOfLine(number++),
                                       pango_layout_iter_get_baseline(iter), std::min(ink.y, logical.y),
                                       std::max(ink.y + ink.height, logical.y + logical.height),
                                       lineWidth(line)});
            } while (pango_layout_iter_next_line(iter));
            pango_layout_iter_free(iter);
        }
        return placedLines;
    }

    // A line's width in pango units. Pango sums a line's width in an int, which a line of a few
    // hundred thousand characters overflows; its runs (items of bounded length) are summed here
    // in 64 bits.
    static std::int64_t lineWidth(PangoLayoutLine* line) {
        std::int64_t width = 0;
        for (GSList* run = line->runs; run; run = run->next) {
            width += pango_glyph_string_get_width(static_cast<PangoLayoutRun*>(run->data)->glyphs);
        }
        return width;
    }

    // The widest line's width in pango units.
    std::optional<std::int64_t> widest;

    std::int64_t widestLine() {
        if (!widest) {
            std::int64_t most = 0;
            for (GSList* line = pango_layout_get_lines_readonly(layout.get()); line; line = line->next) {
                most = std::max(most, lineWidth(static_cast<PangoLayoutLine*>(line->data)));
            }
            widest = most;
        }
        return *widest;
    }

    // Draws the part of `placed`, a line wider than pango can place glyphs in, that lies
    // between the columns `left` and `right` (user space, the line starting at `lineX` with its
    // baseline at `baseline`): the runs that reach into those columns are laid out again on
    // their own, with the same attributes, and drawn where they stand in the whole line. Runs
    // are items of their own (the text is cut into pieces of bounded length), so they are
    // shaped as in the whole layout.
    void drawWideLine(cairo_t* cr, const PlacedLine& placed, double lineX, double baseline, double left,
                      double right) const {
        // The runs come in visual order, left to right: the first that shows stands where the
        // part starts (in a line of one direction, the runs that show hold the text between
        // the first byte and the last byte they hold).
        std::optional<std::size_t> from;
        std::size_t to = 0;
        std::optional<double> partX;
        double runX = lineX;
        for (GSList* item = placed.line->runs; item; item = item->next) {
            const auto* run = static_cast<PangoLayoutRun*>(item->data);
            const double width = static_cast<double>(pango_glyph_string_get_width(run->glyphs)) / PANGO_SCALE;
            if (runX + width >= left && runX <= right) {
                const auto start = static_cast<std::size_t>(run->item->offset);
                const auto end = start + static_cast<std::size_t>(run->item->length);
                from = std::min(from.value_or(start), start);
                to = std::max(to, end);
                partX = partX.value_or(runX);
            }
            runX += width;
        }
        if (!from || !partX || to <= *from) {
            return;
        }
        std::unique_ptr<PangoLayout, LayoutDeleter> part(
            pango_layout_new(pango_layout_get_context(layout.get())));
        pango_layout_set_font_description(part.get(), pango_layout_get_font_description(layout.get()));
        pango_layout_set_text(part.get(), text.bytes.data() + *from, static_cast<int>(to - *from));
        if (PangoAttrList* attrs = pango_layout_get_attributes(layout.get())) {
            PangoAttrList* shifted = pango_attr_list_copy(attrs);
            // Drops what lies before the part and moves the rest to its start.
            pango_attr_list_update(shifted, 0, static_cast<int>(*from), 0);
            pango_layout_set_attributes(part.get(), shifted);
            pango_attr_list_unref(shifted);
        }
        cairo_translate(cr, *partX, baseline);
        pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(part.get(), 0));
    }

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() {
        for (const auto& placed : placedLines) {
            pango_layout_line_unref(placed.line);
        }
    }
};

PangoTextLayout::PangoTextLayout(const TextLayoutSpec& spec) : m_impl(std::make_unique<Impl>()) {
    PangoContext* context = render::sharedPangoContext();
    m_impl->layout.reset(pango_layout_new(context));
    PangoLayout* layout = m_impl->layout.get();
    m_impl->text = toUtf8(spec.text);
    const std::string& bytes = m_impl->text.bytes;
    pango_layout_set_text(layout, bytes.data(), static_cast<int>(bytes.size()));

    auto baseFont = render::fontDescription(spec.font);
    pango_layout_set_font_description(layout, baseFont.get());
    m_impl->lineHeight = render::lineHeight(spec.font);
    m_impl->alignment = spec.alignment;

    PangoAttrList* attrs = pango_attr_list_new();
    insertColor(attrs, spec.color, 0, bytes.size());
    const std::size_t length16 = spec.text.size();
    for (const auto& run : spec.runs) {
        // Runs that fall outside the text are cut to it; an empty run is skipped.
        std::size_t from = std::min(run.location, length16);
        std::size_t to = run.length > length16 - from ? length16 : from + run.length;
        if (from >= to) {
            continue;
        }
        std::size_t start = m_impl->text.offsetOf16[from];
        std::size_t end = m_impl->text.offsetOf16[to];
        if (run.font) {
            auto desc = render::fontDescription(*run.font);
            insertAttribute(attrs, pango_attr_font_desc_new(desc.get()), start, end);
        }
        if (run.color) {
            insertColor(attrs, *run.color, start, end);
        }
        if (run.attachmentSize) {
            const int w = pangoUnits(std::max(0.0, run.attachmentSize->width));
            const int h = pangoUnits(std::max(0.0, run.attachmentSize->height));
            PangoRectangle box{0, -h, w, h};
            insertAttribute(attrs, pango_attr_shape_new(&box, &box), start, end);
        }
        if (run.underline) {
            insertAttribute(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), start, end);
            if (run.underlineColor) {
                const auto& c = *run.underlineColor;
                insertAttribute(attrs,
                                pango_attr_underline_color_new(channel(c.r), channel(c.g), channel(c.b)),
                                start, end);
            }
        }
    }
    const std::optional<double> wrapsAt = wrapWidth(spec);
    insertItemCuts(attrs, bytes);
    pango_layout_set_attributes(layout, attrs);

    switch (spec.alignment) {
        case TextLayoutAlignment::Center:
            pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
            break;
        case TextLayoutAlignment::Right:
            pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
            break;
        case TextLayoutAlignment::Justified:
            pango_layout_set_justify(layout, TRUE);
            pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
            break;
        case TextLayoutAlignment::Left:
        case TextLayoutAlignment::Natural:
            pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
            break;
    }

    if (wrapsAt) {
        pango_layout_set_width(layout, pangoUnits(*wrapsAt));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        if (spec.maxLines > 0) {
            pango_layout_set_height(layout, -spec.maxLines);
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        }
        // Identifiers broken across lines lose their hyphens: the text is laid out again.
        PangoAttrList* told = pango_attr_list_copy(attrs);
        if (insertNoHyphensInBrokenIdentifiers(told, layout, bytes)) {
            pango_layout_set_attributes(layout, told);
        }
        pango_attr_list_unref(told);
    }
    pango_attr_list_unref(attrs);
}

std::optional<double> PangoTextLayout::wrapWidth(const TextLayoutSpec& spec) {
    // Widths pango cannot hold (or infinite ones) lay the text out without wrapping.
    if (spec.width && *spec.width > 0 && *spec.width < kMaxCoordinate) {
        return spec.width;
    }
    return std::nullopt;
}

PangoTextLayout::~PangoTextLayout() = default;
PangoTextLayout::PangoTextLayout(PangoTextLayout&&) noexcept = default;
PangoTextLayout& PangoTextLayout::operator=(PangoTextLayout&&) noexcept = default;

Size PangoTextLayout::size() const {
    PangoRectangle logical;
    pango_layout_get_extents(m_impl->layout.get(), nullptr, &logical);
    // A text of a few thousand bytes is far narrower than pango can count; a longer one may be
    // wider on one line.
    std::int64_t width = logical.width;
    if (m_impl->text.bytes.size() > 4096) {
        const std::int64_t widest = m_impl->widestLine();
        if (widest > INT_MAX / 2 || width < 0) {
            width = widest;
        }
    }
    return {static_cast<double>(width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE};
}

int PangoTextLayout::lineCount() const {
    return pango_layout_get_line_count(m_impl->layout.get());
}

std::int64_t PangoTextLayout::glyphCount() const {
    std::int64_t count = 0;
    PangoLayoutIter* iter = pango_layout_get_iter(m_impl->layout.get());
    do {
        if (PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter)) {
            count += run->glyphs->num_glyphs;
        }
    } while (pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
    return count;
}

double PangoTextLayout::lineHeight() const {
    return m_impl->lineHeight;
}

std::optional<std::size_t> PangoTextLayout::characterIndexAt(Point point) const {
    if (!(std::abs(point.x) < kMaxCoordinate) || !(std::abs(point.y) < kMaxCoordinate)) {
        return std::nullopt;
    }
    int index = 0;
    int trailing = 0;
    const int y = pangoUnits(point.y);
    gboolean inside = pango_layout_xy_to_index(
        m_impl->layout.get(), pangoUnits(point.x) - m_impl->shiftAtHeight(y), y, &index, &trailing);
    if (!inside) {
        return std::nullopt;
    }
    const auto& offsets = m_impl->text.offsetOf16;
    auto it = std::lower_bound(offsets.begin(), offsets.end(), static_cast<std::size_t>(index));
    if (it == offsets.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(it - offsets.begin());
}

double PangoTextLayout::caretLineBottom(std::size_t index, bool atLineEnd) const {
    const Rect caret = caretRect(index, atLineEnd);
    return caret.maxY();
}

namespace {

// The UTF-16 index whose character starts at `byte` (the first of them where characters left
// out share it), or the text's length past the end.
std::size_t utf16Index(const std::vector<std::size_t>& offsets, std::size_t byte) {
    return static_cast<std::size_t>(std::lower_bound(offsets.begin(), offsets.end(), byte) - offsets.begin());
}

}  // namespace

std::pair<std::size_t, bool> PangoTextLayout::caretIndexAt(Point point) const {
    if (point.y < 0) {
        return {0, false};
    }
    if (point.y >= size().height) {
        return {m_impl->text.offsetOf16.size() - 1, false};
    }
    PangoLayout* layout = m_impl->layout.get();
    const int y = pangoUnits(point.y);
    const int x = pangoUnits(point.x) - m_impl->shiftAtHeight(y);
    int index = 0;
    int trailing = 0;
    pango_layout_xy_to_index(layout, x, y, &index, &trailing);
    const std::string& bytes = m_impl->text.bytes;
    auto byte = static_cast<std::size_t>(std::max(index, 0));
    // A point on a character's trailing half stands after it: `trailing` counts its characters.
    for (int k = 0; k < trailing && byte < bytes.size(); ++k) {
        byte = static_cast<std::size_t>(g_utf8_next_char(bytes.data() + byte) - bytes.data());
    }
    byte = std::min(byte, bytes.size());
    bool atLineEnd = false;
    const int line = m_impl->lineOf(static_cast<std::size_t>(std::max(index, 0)));
    if (m_impl->wrapsInsideWord(line)) {
        // Pango stops before the last character of a wrapped line; in a line that wraps inside a
        // word, a point nearer that character's trailing edge stands after it, at the line's end.
        PangoLayoutLine* here = pango_layout_get_line_readonly(layout, line);
        const auto start = static_cast<std::size_t>(here->start_index);
        const auto end = start + static_cast<std::size_t>(here->length);
        const std::size_t last = m_impl->characterStartBefore(end, start);
        if (byte == last) {
            PangoRectangle box;
            pango_layout_index_to_pos(layout, static_cast<int>(last), &box);
            if (std::abs(x - (box.x + box.width)) < std::abs(x - box.x)) {
                byte = end;
            }
        }
        atLineEnd = byte == end;
    }
    return {utf16Index(m_impl->text.offsetOf16, byte), atLineEnd};
}

Rect PangoTextLayout::caretRect(std::size_t index, bool atLineEnd) const {
    const auto& offsets = m_impl->text.offsetOf16;
    const std::size_t byte = offsets[std::min(index, offsets.size() - 1)];
    PangoLayout* layout = m_impl->layout.get();
    if (const auto line = m_impl->lineEndingAt(byte, atLineEnd)) {
        // At the trailing edge of the line's last character.
        PangoLayoutLine* here = pango_layout_get_line_readonly(layout, *line);
        const std::size_t last =
            m_impl->characterStartBefore(byte, static_cast<std::size_t>(here->start_index));
        PangoRectangle box;
        pango_layout_index_to_pos(layout, static_cast<int>(last), &box);
        PangoRectangle strong;
        pango_layout_get_cursor_pos(layout, static_cast<int>(last), &strong, nullptr);
        return {static_cast<double>(box.x + box.width + m_impl->shiftOfLine(*line)) / PANGO_SCALE,
                static_cast<double>(strong.y) / PANGO_SCALE, 0,
                static_cast<double>(strong.height) / PANGO_SCALE};
    }
    PangoRectangle strong;
    pango_layout_get_cursor_pos(layout, static_cast<int>(byte), &strong, nullptr);
    const int shift = m_impl->lineShifts().empty() ? 0 : m_impl->shiftOfLine(m_impl->lineOf(byte));
    return {static_cast<double>(strong.x + shift) / PANGO_SCALE, static_cast<double>(strong.y) / PANGO_SCALE,
            0, static_cast<double>(strong.height) / PANGO_SCALE};
}

std::pair<std::size_t, std::size_t> PangoTextLayout::lineRange(std::size_t index, bool atLineEnd) const {
    const auto& offsets = m_impl->text.offsetOf16;
    const std::string& bytes = m_impl->text.bytes;
    const std::size_t byte = offsets[std::min(index, offsets.size() - 1)];
    PangoLayout* layout = m_impl->layout.get();
    const int lineNumber = m_impl->lineEndingAt(byte, atLineEnd).value_or(m_impl->lineOf(byte));
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, lineNumber);
    if (!line) {
        return {offsets.size() - 1, offsets.size() - 1};
    }
    const auto start = static_cast<std::size_t>(line->start_index);
    std::size_t end = std::min(bytes.size(), start + static_cast<std::size_t>(std::max(line->length, 0)));
    PangoLayoutLine* next = pango_layout_get_line_readonly(layout, lineNumber + 1);
    if (end > start && (bytes[end - 1] == '\n' ||
                        (next && !next->is_paragraph_start && !m_impl->wrapsInsideWord(lineNumber)))) {
        // Before the line feed, or before the space the line wraps after.
        end = m_impl->characterStartBefore(end, start);
    }
    return {utf16Index(offsets, start), utf16Index(offsets, end)};
}

void PangoTextLayout::draw(cairo_t* cr, Point origin) const {
    const auto& lines = m_impl->lines();
    cairo_save(cr);
    // Line by line, as pango draws a layout at the current point: from the point as cairo
    // keeps it (on its fixed-point grid), each line at its origin in the layout.
    cairo_move_to(cr, origin.x, origin.y);
    double x = 0;
    double y = 0;
    cairo_get_current_point(cr, &x, &y);
    cairo_new_path(cr);
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    // The rows that can be drawn, in layout units.
    double clipLeft = 0;
    double clipTop = 0;
    double clipRight = 0;
    double clipBottom = 0;
    cairo_clip_extents(cr, &clipLeft, &clipTop, &clipRight, &clipBottom);
    const double firstRow = (clipTop - y) * PANGO_SCALE;
    const double lastRow = (clipBottom - y) * PANGO_SCALE;
    for (const auto& placed : lines) {
        if (placed.bottom < firstRow || placed.top > lastRow) {
            continue;
        }
        cairo_set_matrix(cr, &matrix);
        if (placed.width > kMostPlacedWidth) {
            // From the origin as given: cairo's fixed-point grid cannot hold the start of a line
            // this wide that shows its end. Only a text laid out without a width has such a
            // line, and it is its widest, so it starts at the left (where pango counts it
            // elsewhere, having overflowed).
            m_impl->drawWideLine(cr, placed, origin.x, y + static_cast<double>(placed.baseline) / PANGO_SCALE,
                                 clipLeft, clipRight);
            continue;
        }
        cairo_translate(cr, x + static_cast<double>(placed.x) / PANGO_SCALE,
                        y + static_cast<double>(placed.baseline) / PANGO_SCALE);
        pango_cairo_show_layout_line(cr, placed.line);
    }
    cairo_restore(cr);
}

}  // namespace pf
