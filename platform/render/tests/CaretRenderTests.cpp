#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/AttributedString.hpp"
#include "platform/render/PangoTextMetrics.hpp"
#include "platform/render/ViewRenderer.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/PixelChecks.hpp"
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

}  // namespace
}  // namespace pf
