#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/AttributedString.hpp"
#include "platform/gfx/FakeTextMetrics.hpp"
#include "platform/render/PangoTextMetrics.hpp"
#include "platform/render/ViewRenderer.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/PixelChecks.hpp"
#include "platform/testkit/ui/RenderedText.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"
#include "platform/ui/core/TextUnits.hpp"
#include "platform/ui/core/UITextField.hpp"
#include "platform/ui/core/UITextView.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace pf {
namespace {

// The caret positions of `text`: the edges of its user-perceived characters.
std::vector<std::int64_t> caretPositions(const std::u16string& text) {
    std::vector<std::int64_t> positions{0};
    while (positions.back() < static_cast<std::int64_t>(text.size())) {
        positions.push_back(textunits::nextCharacterBoundary(text, positions.back()));
    }
    return positions;
}

// `words` `count` times over, as one text.
std::string repeated(const std::string& words, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += words;
    }
    return text;
}

// Every caret position is found again at the middle of where it is drawn (a point above the
// text finds its start, below it its end), in text of either
// direction, on one line and wrapped, and in texts long enough to be laid out in many pieces
// (the positions around and past the pieces' ends included). A caret before the space that a
// line wraps after stands at that line's end, the one after it at the next line's start.
TEST(PangoCaret, everyCaretPositionIsFoundWhereItIsDrawn) {
    PangoTextMetrics metrics;
    const UIFont font = UIFont::system(17);
    struct Case {
        std::string text;
        CGFloat width;
        bool rightToLeft;
    };
    const std::vector<Case> cases = {
        {"hello world", 1000, false},
        {"hello world, wrapped across lines of a narrow box", 90, false},
        {"שלום עולם", 1000, true},
        {"مرحبا بالعالم", 1000, true},
        {"שלום עולם, שורות רבות בתיבה צרה", 90, true},
        {"e\u0301te\u0301 👋🏽 👨‍👩‍👧 fin", 1000, false},
        {repeated("one piece of many ", 400), 300, false},
        {repeated("חלק אחד מתוך רבים ", 400), 300, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        const AttributedString text(c.text);
        const auto positions = caretPositions(text.utf16());
        CGFloat lastTop = 0;
        for (const std::int64_t caret : positions) {
            const Rect at = metrics.caretRect(text, font, c.width, caret);
            ASSERT_GT(at.height(), 0);
            // Runs in other fonts (the emoji) stand a hair higher or lower on the same line.
            ASSERT_GE(at.minY(), lastTop - 1)
                << "caret " << caret << " stands on a line above the one before it";
            lastTop = at.minY();
            ASSERT_EQ(metrics.caretIndex(text, font, c.width, {at.minX(), at.midY()}), caret)
                << "caret " << caret;
        }
        EXPECT_EQ(metrics.caretIndex(text, font, c.width, {5, -1}), 0) << "above the text";
        EXPECT_EQ(
            metrics.caretIndex(text, font, c.width, {5, metrics.boundingSize(text, font, c.width).height}),
            text.length())
            << "below the text";
        const Rect first = metrics.caretRect(text, font, c.width, 0);
        const Rect second = metrics.caretRect(text, font, c.width, positions[1]);
        EXPECT_EQ(second.minX() < first.minX(), c.rightToLeft) << "the text reads from the other side";
    }
}

// A line's range runs from its first caret position to its last: before the line feed, before
// the space the line wraps after, or to the end of the text.
TEST(PangoCaret, aLineRunsFromItsFirstCaretToItsLast) {
    PangoTextMetrics metrics;
    const UIFont font = UIFont::system(17);
    const CGFloat width = metrics.size(AttributedString("aaaa b"), font).width;
    const AttributedString text("aaaa bbbb\ncc\n");
    const std::pair<std::int64_t, Range> cases[] = {{0, {0, 4}},   {4, {0, 4}},   {5, {5, 4}},  {9, {5, 4}},
                                                    {10, {10, 2}}, {12, {10, 2}}, {13, {13, 0}}};
    for (const auto& [caret, line] : cases) {
        EXPECT_EQ(metrics.lineRange(text, font, width, caret), line) << "caret " << caret;
    }
}

// The two metrics backends place lines and line ends alike: a line aligned to a side stands
// there whatever its paragraph's direction (naturally aligned, at the paragraph's own side); a
// line that wraps inside a word ends after its last character, and a caret there can stand at
// its end; one that wraps after a space ends before it.
TEST(TextMetricsBackends, placeLinesAndLineEndsAlike) {
    const UIFont font = UIFont::system(17);
    const std::pair<const char*, std::shared_ptr<TextMetrics>> backends[] = {
        {"fake", std::make_shared<FakeTextMetrics>()}, {"pango", std::make_shared<PangoTextMetrics>()}};
    for (const auto& [name, metrics] : backends) {
        SCOPED_TRACE(name);
        struct Aligned {
            const char* text;
            NSTextAlignment alignment;
            CGFloat share;  // of the room left, before the line
        };
        const Aligned aligned[] = {
            {"abc", NSTextAlignment::left, 0},   {"abc", NSTextAlignment::center, 0.5},
            {"abc", NSTextAlignment::right, 1},  {"abc", NSTextAlignment::natural, 0},
            {"אבג", NSTextAlignment::left, 0},   {"אבג", NSTextAlignment::center, 0.5},
            {"אבג", NSTextAlignment::right, 1},  {"אבג", NSTextAlignment::natural, 1},
            {"مرحبا", NSTextAlignment::left, 0}, {"مرحبا", NSTextAlignment::justified, 1},
        };
        for (const Aligned& a : aligned) {
            SCOPED_TRACE(std::string(a.text) + " " + std::to_string(static_cast<int>(a.alignment)));
            const AttributedString text(a.text);
            const TextContainer container{200, a.alignment};
            const CGFloat width = metrics->size(text, font).width;
            CGFloat least = 1e9;
            CGFloat most = -1e9;
            for (const std::int64_t caret : caretPositions(text.utf16())) {
                const CGFloat x = metrics->caretRect(text, font, container, {caret}).minX();
                least = std::min(least, x);
                most = std::max(most, x);
            }
            EXPECT_NEAR(least, (200 - width) * a.share, 0.5);
            EXPECT_NEAR(most, least + width, 0.5);
            const CGFloat middle = metrics->caretRect(text, font, container, {0}).midY();
            EXPECT_TRUE(metrics->characterIndex(text, font, container, {least + width / 2, middle}));
            EXPECT_FALSE(metrics->characterIndex(text, font, container, {least - 2, middle}));
        }

        // An identifier wraps between its characters, after the tenth here.
        const AttributedString word("a1b2c3d4e5f6g7h8i9");
        const CGFloat width = metrics->size(AttributedString("a1b2c3d4e5"), font).width + 1;
        const TextContainer narrow{width};
        const Rect first = metrics->caretRect(word, font, narrow, {0});
        EXPECT_EQ(metrics->lineRange(word, font, narrow, {3}), (Range{0, 10}));
        EXPECT_EQ(metrics->lineRange(word, font, narrow, {10, true}), (Range{0, 10}));
        EXPECT_EQ(metrics->lineRange(word, font, narrow, {10}).loc, 10);
        EXPECT_EQ(metrics->caretIndex(word, font, narrow, {width + 20, first.midY()}), (TextCaret{10, true}));
        const Rect atEnd = metrics->caretRect(word, font, narrow, {10, true});
        EXPECT_EQ(atEnd.minY(), first.minY());
        EXPECT_NEAR(atEnd.minX(), width - 1, 1);
        EXPECT_EQ(metrics->caretLineBottom(word, font, narrow, {10, true}), first.maxY());
        const Rect atStart = metrics->caretRect(word, font, narrow, {10});
        EXPECT_GE(atStart.minY(), first.maxY() - 1);
        EXPECT_NEAR(atStart.minX(), 0, 0.5);
        EXPECT_EQ(metrics->caretIndex(word, font, narrow, {-5, atStart.midY()}), (TextCaret{10}));

        // Wrapped after a space: the line ends before it, wherever the caret is tapped past it.
        const AttributedString words("aaaa bbbb cccc");
        const TextContainer spaced{metrics->size(AttributedString("aaaa bb"), font).width};
        EXPECT_EQ(metrics->lineRange(words, font, spaced, {2}), (Range{0, 4}));
        EXPECT_EQ(metrics->caretIndex(words, font, spaced, {spaced.width + 20, first.midY()}),
                  (TextCaret{4}));
        EXPECT_EQ(metrics->caretRect(words, font, spaced, {5, true}).minX(), 0) << "at the next line's start";
    }
}

class CaretRenderTest : public test::VirtualClockTest {
protected:
    CaretRenderTest() { TextMetrics::install(std::make_shared<PangoTextMetrics>()); }

    std::shared_ptr<UIWindow> window = UIView::make<UIWindow>(Rect{0, 0, 320, 240});

    void SetUp() override {
        window->setBackgroundColor(UIColor::white());
        window->makeKeyAndVisible();
    }

    // Whether the caret of `view` is drawn in red where it says it stands.
    void expectCaretDrawn(UIView& view, const Rect& caret) {
        auto picture = ViewRenderer::image(*window, 1);
        ASSERT_TRUE(picture);
        const Point at = view.convert({caret.midX(), caret.midY()}, window.get());
        EXPECT_TRUE(test::near(test::pixelAt(*picture, static_cast<int>(at.x), static_cast<int>(at.y)),
                               test::Rgba{255, 0, 0, 255}, 40))
            << at.x << "," << at.y;
    }
};

// With pango's layout, as the person sees it: a tap in a right-to-left text puts the caret
// between the letters tapped, Left reads on, and the caret is drawn in the tint there.
TEST_F(CaretRenderTest, aTapAndTheArrowsPlaceTheCaretInRightToLeftText) {
    auto view = UIView::make<UITextView>(Rect{10, 10, 300, 100});
    view->setFont(UIFont::system(17));
    view->setTintColor(UIColor::red());
    view->setText("שלום עולם");
    window->addSubview(view);
    window->layoutIfNeeded();
    // The text stands at the right of the view; its first letter is its rightmost.
    PangoTextMetrics metrics;
    const CGFloat width = view->bounds().width() - 10;
    const Rect afterFirst = metrics.caretRect(view->attributedText(), view->font(), width, 1);
    test::tapAt(*window, {10 + 5 + afterFirst.minX() + 1, 10 + 8 + afterFirst.midY()});
    ASSERT_TRUE(view->isFirstResponder());
    EXPECT_EQ(view->selectedRange().loc, 1);
    ASSERT_TRUE(test::pressKey(*window, UIKey::left));
    ASSERT_TRUE(test::pressKey(*window, UIKey::left));
    ASSERT_TRUE(test::typeText(*window, "ת"));
    EXPECT_EQ(view->text(), "שלותם עולם");
    EXPECT_EQ(view->selectedRange().loc, 4);
    ASSERT_TRUE(view->caretRect());
    expectCaretDrawn(*view, *view->caretRect());
}

// A field's caret drawn in the middle of its text, and, in a text wider than the field, at the
// edge the text scrolled to.
TEST_F(CaretRenderTest, aFieldDrawsItsCaretWhereTheNextLetterGoes) {
    auto field = UIView::make<UITextField>(Rect{10, 10, 200, 30});
    field->setTintColor(UIColor::red());
    field->setText("hello world");
    window->addSubview(field);
    PangoTextMetrics metrics;
    const Rect afterHello = metrics.caretRect(AttributedString("hello world"), field->font(), 0, 5);
    test::tapAt(*window, {10 + afterHello.minX() + 1, 25});
    ASSERT_TRUE(field->isFirstResponder());
    EXPECT_EQ(field->selectedTextRange()->start.offset, 5);
    ASSERT_TRUE(field->caretRect());
    expectCaretDrawn(*field, *field->caretRect());

    ASSERT_TRUE(test::typeText(*window, std::string(40, 'x')));
    ASSERT_TRUE(field->textOverflows());
    ASSERT_TRUE(field->caretRect());
    EXPECT_GT(field->caretRect()->minX(), 150) << "the caret at the field's right";
    expectCaretDrawn(*field, *field->caretRect());
    ASSERT_TRUE(test::pressKey(*window, UIKey::home));
    EXPECT_EQ(field->caretRect()->minX(), 0);
    expectCaretDrawn(*field, *field->caretRect());
}

// The caret cases below: played at a window through its event path, the taps aimed at the
// glyphs as the window draws them, the verdict read from the picture.
enum class Input { field, secureField, view };

struct DrawnCaretCase {
    const char* name;
    Input input;
    NSTextAlignment alignment;
    std::string text;
    std::vector<std::string> steps;
    // The text with "|" where the caret is left.
    std::string expected;
    // Where a line wraps inside a word: the caret drawn at the end of the line before.
    bool atLineEnd = false;
    // For a text view: the text whose width (and a little more) its lines wrap to.
    std::string firstLine = {};
    CGFloat extra = 2;
};

class DrawnCaretTest : public test::VirtualClockTest {
protected:
    DrawnCaretTest() { TextMetrics::install(metrics); }

    std::shared_ptr<PangoTextMetrics> metrics = std::make_shared<PangoTextMetrics>();

    // Plays `c` on a new input in a new window; its caret is then drawn before the expected
    // index, among the glyphs.
    void play(const DrawnCaretCase& c) {
        SCOPED_TRACE(c.name);
        auto window = UIView::make<UIWindow>(Rect{0, 0, 360, 240});
        window->setBackgroundColor(UIColor::white());
        window->makeKeyAndVisible();
        const UIFont font = UIFont::system(17);
        std::shared_ptr<UIView> input;
        if (c.input == Input::view) {
            auto view = UIView::make<UITextView>(Rect{10, 10, 320, 200});
            view->setFont(font);
            view->setTextAlignment(c.alignment);
            if (!c.firstLine.empty()) {
                // Lines as wide as the first line's text: the view's insets, its padding, the text.
                const CGFloat width = metrics->size(AttributedString(c.firstLine), font).width + c.extra;
                view->setFrame(Rect{10, 10, width + 10, 200});
            }
            view->setText(c.text);
            input = view;
        } else {
            auto field = UIView::make<UITextField>(Rect{10, 10, 300, 30});
            field->setFont(font);
            field->setTextAlignment(c.alignment);
            field->setSecureTextEntry(c.input == Input::secureField);
            field->setText(c.text);
            input = field;
        }
        input->setTintColor(UIColor::red());
        window->addSubview(input);
        window->layoutIfNeeded();
        test::play(*window, c.steps, input.get());
        ASSERT_TRUE(input->isFirstResponder());
        EXPECT_TRUE(test::caretStandsAt(*window, *input, c.expected, c.atLineEnd));
    }
};

TEST_F(DrawnCaretTest, fieldsPutTheCaretWhereTheirTextIsDrawnInEveryScriptAndAlignment) {
    using A = NSTextAlignment;
    const std::vector<DrawnCaretCase> cases = {
        {"latin", Input::field, A::natural, "helo world", {"caret 3", "type l"}, "hell|o world"},
        {"latin centred", Input::field, A::center, "helo world", {"caret 3", "type l"}, "hell|o world"},
        {"latin right", Input::field, A::right, "helo", {"caret 0", "end", "left", "type l"}, "hell|o"},
        {"hebrew", Input::field, A::natural, "שלם", {"caret 2", "type ו"}, "שלו|ם"},
        {"hebrew left", Input::field, A::left, "שלם", {"caret 2", "type ו"}, "שלו|ם"},
        {"hebrew right", Input::field, A::right, "שלם", {"caret 2", "type ו"}, "שלו|ם"},
        {"arabic", Input::field, A::natural, "مرحا", {"caret 3", "type ب"}, "مرحب|ا"},
        {"arabic centred", Input::field, A::center, "مرحا", {"caret 3", "left", "type ب"}, "مرحاب|"},
        {"arabic left", Input::field, A::left, "مرحا", {"caret 1", "type ب"}, "مب|رحا"},
        // Wider than the field: cut short at its end, the first tap aims at its start.
        {"hebrew, wider than the field",
         Input::field,
         A::natural,
         repeated("שלום עולם ", 5),
         {"caret 5", "type X"},
         "שלום X|" + repeated("עולם שלום ", 4) + "עולם "},
        {"latin, wider than the field",
         Input::field,
         A::natural,
         repeated("hello world ", 5),
         {"caret 5", "type X"},
         "helloX| world " + repeated("hello world ", 4)},
        {"japanese", Input::field, A::natural, "こんにちは世界", {"caret 5", "type 、"}, "こんにちは、|世界"},
        {"several code points",
         Input::field,
         A::natural,
         "e\u0301te\u0301 👋🏽 🇫🇷 fin",
         {"caret 11", "type X"},
         "e\u0301te\u0301 👋🏽 X|🇫🇷 fin"},
        {"secret", Input::secureField, A::natural, "secret", {"caret 3", "type X"}, "secX|ret"},
        {"secret centred",
         Input::secureField,
         A::center,
         "secret",
         {"caret 6", "home", "type X"},
         "X|secret"},
        {"hebrew secret", Input::secureField, A::natural, "סודי", {"caret 1", "type X"}, "סX|ודי"},
        {"hebrew secret, its end", Input::secureField, A::natural, "סודי", {"caret 4", "type X"}, "סודיX|"},
        {"arabic secret right", Input::secureField, A::right, "سري", {"caret 2", "type X"}, "سرX|ي"},
        {"japanese secret", Input::secureField, A::natural, "ひみつ", {"caret 2", "type X"}, "ひみX|つ"},
        {"secret of several code points",
         Input::secureField,
         A::natural,
         "e\u0301a👍🏽🇫🇷b",
         {"caret 11", "type X"},
         "e\u0301a👍🏽🇫🇷X|b"},
    };
    for (const auto& c : cases) {
        play(c);
    }
}

TEST_F(DrawnCaretTest, textViewsPutTheCaretWhereTheirTextIsDrawnInEveryScriptAlignmentAndLine) {
    using A = NSTextAlignment;
    const std::string japanese = "これは長い日本語の文章です。どこで折り返しても良い。";
    const std::string address = "a1b2c3d4e5f6g7h8i9j0k1l2m3n4o5p6q7r8";
    const std::vector<DrawnCaretCase> cases = {
        {"latin", Input::view, A::natural, "hello world", {"caret 5", "type ,"}, "hello,| world"},
        {"latin centred", Input::view, A::center, "hello", {"caret 5", "type !"}, "hello!|"},
        {"latin right", Input::view, A::right, "hello", {"caret 1", "type X"}, "hX|ello"},
        {"hebrew", Input::view, A::natural, "שלום עולם", {"caret 2", "type X"}, "שלX|ום עולם"},
        {"hebrew centred", Input::view, A::center, "שלום", {"caret 4", "type ה"}, "שלוםה|"},
        {"arabic left", Input::view, A::left, "مرحبا بالعالم", {"caret 5", "type !"}, "مرحبا!| بالعالم"},
        {"arabic right", Input::view, A::right, "مرحبا", {"caret 0", "type ي"}, "ي|مرحبا"},
        // A line that wraps after a space ends before it.
        {"wraps at a space",
         Input::view,
         A::natural,
         "one two three four five",
         {"caret 0", "end", "type X"},
         "one two threeX| four five",
         false,
         "one two three f"},
        {"wraps at a space, a tap past its end",
         Input::view,
         A::natural,
         "one two three four five",
         {"past 13", "type X"},
         "one two threeX| four five",
         false,
         "one two three f"},
        // A line that wraps inside a word ends after its last character: a letter typed there
        // that fits stays on that line, and so does the caret after it.
        {"japanese wraps inside a word",
         Input::view,
         A::natural,
         japanese,
         {"caret 0", "end", "type i"},
         "これは長い日本語i|の文章です。どこで折り返しても良い。",
         true,
         "これは長い日本語",
         7},
        {"japanese, a tap past the line's end",
         Input::view,
         A::natural,
         japanese,
         {"past 8", "type i"},
         "これは長い日本語i|の文章です。どこで折り返しても良い。",
         true,
         "これは長い日本語",
         7},
        {"japanese, a letter that does not fit",
         Input::view,
         A::natural,
         japanese,
         {"caret 0", "end", "type Z"},
         "これは長い日本語Z|の文章です。どこで折り返しても良い。",
         false,
         "これは長い日本語"},
        {"an address wraps inside it",
         Input::view,
         A::natural,
         address,
         {"caret 3", "end", "type Z"},
         "a1b2c3d4e5Z|f6g7h8i9j0k1l2m3n4o5p6q7r8",
         false,
         "a1b2c3d4e5"},
        {"an address centred, Home on its second line",
         Input::view,
         A::center,
         address,
         {"caret 12", "home", "type Z"},
         "a1b2c3d4e5Z|f6g7h8i9j0k1l2m3n4o5p6q7r8",
         false,
         "a1b2c3d4e5"},
        {"several code points",
         Input::view,
         A::natural,
         "e\u0301te\u0301 👋🏽 👨‍👩‍👧 fin",
         {"caret 11", "type X"},
         "e\u0301te\u0301 👋🏽 X|👨‍👩‍👧 fin"},
    };
    for (const auto& c : cases) {
        play(c);
    }
}

// Up and Down keep the column of a run of them, not of the ones before the text was set.
TEST_F(DrawnCaretTest, afterTheTextIsSetUpAndDownStartFromTheNewCaret) {
    auto window = UIView::make<UIWindow>(Rect{0, 0, 360, 240});
    window->setBackgroundColor(UIColor::white());
    window->makeKeyAndVisible();
    auto view = UIView::make<UITextView>(Rect{10, 10, 320, 200});
    view->setFont(UIFont::system(17));
    view->setTintColor(UIColor::red());
    view->setText("ab\ncd");
    window->addSubview(view);
    window->layoutIfNeeded();
    test::play(*window, {"caret 1", "down"}, view.get());
    ASSERT_EQ(test::textWithCaret(*view), "ab\nc|d");
    view->setText("wide line\nwide line");
    test::play(*window, {"up"}, view.get());
    EXPECT_TRUE(test::caretStandsAt(*window, *view, "wide line|\nwide line"));
}

}  // namespace
}  // namespace pf
