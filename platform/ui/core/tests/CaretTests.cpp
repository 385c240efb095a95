#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"
#include "platform/ui/core/UITextField.hpp"
#include "platform/ui/core/UITextView.hpp"
#include "platform/ui/core/UIWindow.hpp"

using namespace pf;

namespace {

struct CaretCase {
    std::string text;
    std::vector<std::string> steps;
    std::string expected;
};

// Plays each case on `control`, from its text set anew with the control not editing.
template <class Control>
void playCases(UIWindow& window, Control& control, const std::vector<CaretCase>& cases) {
    for (const CaretCase& c : cases) {
        SCOPED_TRACE(c.text);
        control.resignFirstResponder();
        control.setText(c.text);
        test::play(window, c.steps);
        ASSERT_TRUE(control.isFirstResponder());
        EXPECT_EQ(test::textWithCaret(control), c.expected);
    }
}

// The fake metrics: 5 points a character and 12 a line at 10 points.
class CaretTest : public test::VirtualClockTest {
protected:
    std::shared_ptr<UIWindow> window = UIView::make<UIWindow>(Rect{0, 0, 320, 480});

    void SetUp() override { window->makeKeyAndVisible(); }
};

}  // namespace

// A field from x 10, its text from there (or right-aligned in a box 200 wide when it reads
// right to left), its line's middle at y 25.
TEST_F(CaretTest, aTapAndTheKeysPlaceTheCaretInAFieldWhereEditsAct) {
    auto field = UIView::make<UITextField>(Rect{10, 10, 200, 30});
    field->setFont(UIFont::system(10));
    window->addSubview(field);
    const std::vector<CaretCase> cases = {
        {"helo world", {"tap 26 25", "type l"}, "hell|o world"},
        {"ac", {"tap 16 25", "type b"}, "ab|c"},
        {"hello wrld", {"tap 100 25", "left", "left", "left", "type o"}, "hello wo|rld"},
        {"xhello", {"tap 100 25", "home", "delete"}, "|hello"},
        {"abc", {"tap 100 25", "right", "up", "left"}, "|abc"},
        {"abc", {"tap 11 25", "down"}, "abc|"},
        {"abc", {"tap 21 25", "end"}, "abc|"},
        {"one three", {"tap 31 25", "type two "}, "one two |three"},
        {"helllo", {"tap 26 25", "backspace"}, "he|llo"},
        {"helllo", {"tap 26 25", "delete", "delete"}, "hel|o"},
        // A letter with its combining accent, a waving hand with its skin tone: one character.
        {"e\u0301a👋🏽b", {"tap 200 25", "left", "left", "delete"}, "e\u0301a|b"},
        {"e\u0301a", {"tap 200 25", "home", "right"}, "e\u0301|a"},
        {"a👋🏽b", {"tap 22 25", "backspace"}, "a|b"},
        // Right to left: Left reads on, Right goes back.
        {"שלום", {"tap 205 25", "right", "type ד"}, "שלד|ום"},
        {"שלום", {"tap 205 25", "left", "backspace"}, "שלו|"},
        {"שלום", {"tap 205 25", "end", "right", "right", "delete"}, "של|ם"},
    };
    playCases(*window, *field, cases);
}

// A view from (10, 60), 110 wide: its text from (15, 68), 20 characters a line, 12 points a
// line.
TEST_F(CaretTest, aTapAndTheKeysPlaceTheCaretInATextViewWhereEditsAct) {
    auto view = UIView::make<UITextView>(Rect{10, 60, 110, 200});
    view->setFont(UIFont::system(10));
    window->addSubview(view);
    const std::string lines = "line one\nline two\nline three";
    const std::string wrapped = "aaaa bbbb cccc dddd eeee ffff";
    const std::vector<CaretCase> cases = {
        {lines, {"tap 36 86", "type s"}, "line one\nlines| two\nline three"},
        // Up and Down keep the column they started from, through a shorter line.
        {lines, {"tap 115 98", "up"}, "line one\nline two|\nline three"},
        {lines, {"tap 61 98", "up", "up", "down", "down"}, "line one\nline two\nline thre|e"},
        {lines, {"tap 36 74", "up"}, "|line one\nline two\nline three"},
        {lines, {"tap 36 200", "type !"}, "line one\nline two\nline three!|"},
        {lines, {"tap 36 98", "down"}, "line one\nline two\nline three|"},
        {lines, {"tap 36 74", "delete", "end", "type !"}, "lineone!|\nline two\nline three"},
        {lines, {"tap 36 86", "home", "backspace"}, "line one|line two\nline three"},
        // A wrapped line ends before the space it wraps after.
        {wrapped, {"tap 47 74", "end"}, "aaaa bbbb cccc dddd| eeee ffff"},
        {wrapped, {"tap 47 74", "down", "type X"}, "aaaa bbbb cccc dddd eeee fX|fff"},
        {wrapped, {"tap 47 86", "home", "right", "up"}, "a|aaa bbbb cccc dddd eeee ffff"},
        // A line that wraps inside a word (no space on it) ends after its last character:
        // End, or a tap past the line's end, put the caret there, and a letter typed there
        // goes after that character.
        {"abcdefghijklmnopqrstuvwxyz", {"tap 30 74", "end", "type Z"}, "abcdefghijklmnopqrstZ|uvwxyz"},
        {"abcdefghijklmnopqrstuvwxyz", {"tap 118 74", "type Z"}, "abcdefghijklmnopqrstZ|uvwxyz"},
        {"abcdefghijklmnopqrstuvwxyz", {"tap 118 74", "home", "type Z"}, "Z|abcdefghijklmnopqrstuvwxyz"},
        // Right to left: Left reads on, Right goes back; each paragraph stands at the right
        // (the fake keeps the letters in their logical order from there).
        {"مرحبا", {"tap 115 74", "right", "right", "backspace"}, "مر|با"},
        {"مرحبا\nשלום", {"tap 115 86", "right", "up", "type ת"}, "مرحبת|ا\nשלום"},
    };
    playCases(*window, *view, cases);
}

// The same view with its text centred, then at the right: the lines stand there, for the
// taps and the caret alike.
TEST_F(CaretTest, aTapAndTheKeysPlaceTheCaretInAnAlignedTextView) {
    auto view = UIView::make<UITextView>(Rect{10, 60, 110, 200});
    view->setFont(UIFont::system(10));
    window->addSubview(view);
    // "hello" (25 points) centred in 100: from x 15 + 37.5; at the right: from 15 + 75.
    view->setTextAlignment(NSTextAlignment::center);
    playCases(*window, *view,
              {{"hello", {"tap 58 74", "type X"}, "hX|ello"},
               {"hello", {"tap 58 74", "end", "type !"}, "hello!|"}});
    ASSERT_TRUE(view->caretRect());
    EXPECT_EQ(view->caretRect()->midX(), 5 + (100 - 30) / 2.0 + 30) << "after \"hello!\", centred";
    view->setTextAlignment(NSTextAlignment::right);
    playCases(*window, *view, {{"hello", {"tap 96 74", "type X"}, "hX|ello"}});
    EXPECT_EQ(view->caretRect()->midX(), 5 + 100 - 30 + 10);
}

// A caret at the end of a line that wraps inside a word is drawn at that line's end, and the
// keys that start from it start from there.
TEST_F(CaretTest, theCaretAtTheEndOfALineWrappedInsideAWordIsDrawnThere) {
    auto view = UIView::make<UITextView>(Rect{10, 60, 110, 200});
    view->setFont(UIFont::system(10));
    window->addSubview(view);
    view->setText("abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwx");  // 20 characters a line
    test::play(*window, {"tap 30 74", "end"});
    EXPECT_EQ(view->selectedRange().loc, 20);
    EXPECT_EQ(view->caretRect(), (Rect{104, 8, 2, 12})) << "after the t, on the first line";
    test::play(*window, {"down"});
    EXPECT_EQ(view->selectedRange().loc, 40);
    EXPECT_EQ(view->caretRect(), (Rect{104, 20, 2, 12})) << "after the n, on the second line";
    test::play(*window, {"home"});
    EXPECT_EQ(view->selectedRange().loc, 20);
    EXPECT_EQ(view->caretRect(), (Rect{4, 20, 2, 12})) << "before the u, on the second line";
    test::play(*window, {"tap 118 98", "type Z"});
    EXPECT_EQ(test::textWithCaret(*view), "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxZ|");
}

// A text of many pieces: the caret goes down line after line with the view keeping its line in
// view, goes where it is tapped far into the text, and what is typed lands there.
TEST_F(CaretTest, theCaretMovesThroughALongTextAndTheViewFollowsIt) {
    auto view = UIView::make<UITextView>(Rect{10, 60, 110, 200});
    view->setFont(UIFont::system(10));
    window->addSubview(view);
    std::string text;
    for (int i = 0; i < 400; ++i) {
        text += "word" + std::to_string(1000 + i) + " line\n";  // 14 characters, one line each
    }
    view->setText(text);
    window->layoutIfNeeded();
    test::play(*window, {"tap 15 74"});
    ASSERT_EQ(view->selectedRange().loc, 0);
    for (int line = 1; line <= 20; ++line) {
        ASSERT_TRUE(test::pressKey(*window, UIKey::down));
        ASSERT_EQ(view->selectedRange().loc, 14 * line) << line;
        const CGFloat top = 8 + 12 * line;
        EXPECT_LE(view->contentOffset().y, top) << line;
        EXPECT_GE(view->contentOffset().y + view->bounds().height(), top + 12) << line;
    }
    // Far into the text (lines of 14 characters from 8 points down): a tap on the line shown
    // at the top of the view, then on the next.
    ASSERT_TRUE(test::scrollWheel(*window, {60, 100}, {0, 12 * 300 - view->contentOffset().y}));
    const CGFloat offset = view->contentOffset().y;
    ASSERT_EQ(offset, 12 * 300);
    test::play(*window, {"tap 16 " + std::to_string(60 + (8 + 12 * 300 - offset) + 6), "down"});
    EXPECT_EQ(view->selectedRange().loc, 14 * 301);
    test::play(*window, {"right", "right", "right", "right", "delete", "type W"});
    EXPECT_EQ(view->text().substr(14 * 301, 16), "wordW301 line\nwo");
    EXPECT_EQ(view->contentOffset().y, offset) << "the caret's line was in view";
}

// The caret is drawn at its place while editing, and not otherwise.
TEST_F(CaretTest, theCaretStandsWhereTheNextLetterGoes) {
    auto field = UIView::make<UITextField>(Rect{10, 10, 200, 30});
    field->setFont(UIFont::system(10));
    field->setText("hello");
    window->addSubview(field);
    EXPECT_FALSE(field->caretRect());
    test::play(*window, {"tap 21 25"});
    ASSERT_TRUE(field->caretRect());
    EXPECT_EQ(*field->caretRect(), (Rect{9, 9, 2, 12})) << "after \"he\", the line centred in the field";

    // A text wider than the field scrolls sideways to keep the caret in view.
    field->setText(std::string(100, 'a') + "Z");
    test::play(*window, {"tap 100 25", "end"});
    EXPECT_TRUE(field->textOverflows());
    EXPECT_EQ(field->caretRect()->maxX(), 199);
    EXPECT_EQ(field->textOrigin().x, 200 - 2 - 505);
    test::play(*window, {"tap 198 25", "type Y"});
    EXPECT_EQ(field->text().substr(98), "aYaZ") << "tapped before the last a";
    test::play(*window, {"home"});
    EXPECT_EQ(field->textOrigin().x, 0);
    EXPECT_EQ(field->caretRect()->minX(), 0);

    auto view = UIView::make<UITextView>(Rect{10, 60, 110, 200});
    view->setFont(UIFont::system(10));
    view->setText("line one\nline two");
    window->addSubview(view);
    test::play(*window, {"tap 36 86"});
    ASSERT_TRUE(view->caretRect());
    EXPECT_EQ(*view->caretRect(), (Rect{24, 20, 2, 12}));
    field->becomeFirstResponder();
    EXPECT_FALSE(view->caretRect());
}
