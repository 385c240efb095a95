/*
 * Checks a text field that enlarges its font while it holds nothing but one to three emoji, and
 * the helpers that classify characters for it. Each edit or text set from code recomputes the size
 * from the initial one, and an edit by the user is then reported to the field's emojiDelegate. The
 * field tests need a key window for the focus; the helper tests run without any fixture.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Merrow/chatinputs/EmojiHelpers.hpp"
#include "Merrow/chatinputs/OVEmojiTextField.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/TextInputDriver.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace {

// Text views take the focus only inside a window.
class EmojiTextFieldTest : public pf::test::VirtualClockTest {
protected:
    std::shared_ptr<pf::UIWindow> window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, 320, 480});

    EmojiTextFieldTest() { window->makeKeyAndVisible(); }

    // Each call adds another field and moves the focus to it. It uses EXPECT because ASSERT needs
    // a function that returns void.
    std::shared_ptr<OVEmojiTextField> focused(pf::CGFloat fontSize) {
        auto field = OVEmojiTextField::make(pf::Rect{0, 0, 200, 40}, pf::UIFont::system(fontSize));
        window->addSubview(field);
        EXPECT_TRUE(field->becomeFirstResponder());
        return field;
    }
};

// Counts the edits it is told of and the font size at that moment.
class RecordingDelegate : public OVEmojiTextFieldDelegate {
public:
    int edits = 0;
    // Taken during the callback, so it shows whether the font had already been changed when the
    // delegate was told.
    pf::CGFloat lastSize = 0;
    void textViewDidChange(pf::UITextView& textView) override {
        ++edits;
        lastSize = textView.font().pointSize();
    }
};

const std::string kGrin = "\U0001F600";

// From a base of 17, one emoji gives 17 x 3 = 51, two give 17 x 2 = 34 and three about five
// thirds. The third value is not exact: 17 x 5 / 3 = 28.3333333 lies about 1.7e-6 below the
// expected 28.333335, outside the tolerance of 1e-6. The count is of visible glyphs, so a family
// joined from three emoji counts as one.
TEST_F(EmojiTextFieldTest, onlyOneToThreeEmojiEnlargeTheFont) {
    struct Case {
        const char* what;
        std::string text;
        double size;
    };
    for (const auto& c : {
             Case{"one", kGrin, 51},
             Case{"two", kGrin + kGrin, 34},
             Case{"three", kGrin + kGrin + kGrin, 28.333335},
             Case{"four", kGrin + kGrin + kGrin + kGrin, 17},
             Case{"a letter first", "a" + kGrin, 17},
             Case{"empty", "", 17},
             Case{"a family joined by zero-width joiners", "\U0001F468\u200D\U0001F469\u200D\U0001F467", 51},
             Case{"a red heart with its variation selector", "\u2764\uFE0F", 51},
             Case{"a flag", "\U0001F1EB\U0001F1F7", 51},
             Case{"a keycap, whose digit is no emoji", "1\uFE0F\u20E3", 17},
         }) {
        SCOPED_TRACE(c.what);
        auto field = focused(17);
        auto delegate = std::make_shared<RecordingDelegate>();
        field->emojiDelegate = delegate;
        pf::test::paste(*field, c.text);
        EXPECT_NEAR(field->font().pointSize(), c.size, 1e-6);
        // Pasting an empty string need not count as an edit, so that case checks the font size
        // alone.
        if (!c.text.empty()) {
            EXPECT_EQ(delegate->edits, 1);
            EXPECT_NEAR(delegate->lastSize, c.size, 1e-6) << "the delegate hears of the edit after the font";
        }
        field->setText(std::nullopt);
        EXPECT_DOUBLE_EQ(field->font().pointSize(), 17) << "a text written from code adjusts the font too";
        field->setText(kGrin);
        EXPECT_DOUBLE_EQ(field->font().pointSize(), 51);
        EXPECT_LE(delegate->edits, 1) << "but is not told";
    }
}

// Each size is worked out from the initial 20 and not from the current one: 60, then 40, then 20
// once "!" makes the text mixed, and 40 again when it is deleted. Using the current size as the
// base would make the factors pile up.
TEST_F(EmojiTextFieldTest, typingAndDeletingFollowTheEmojiCount) {
    auto field = focused(20);
    EXPECT_DOUBLE_EQ(field->initialFontSize, 20);
    pf::test::type(*field, kGrin);
    EXPECT_DOUBLE_EQ(field->font().pointSize(), 60);
    pf::test::type(*field, kGrin);
    EXPECT_DOUBLE_EQ(field->font().pointSize(), 40);
    pf::test::type(*field, "!");
    EXPECT_DOUBLE_EQ(field->font().pointSize(), 20);
    pf::test::backspace(*field);
    EXPECT_DOUBLE_EQ(field->font().pointSize(), 40);
    EXPECT_DOUBLE_EQ(field->initialFontSize, 20) << "never updated";
    // The field needs this place itself to follow edits, which is why outside listeners use
    // emojiDelegate.
    EXPECT_EQ(field->delegate().get(), field.get()) << "its own platform delegate";
}

// Tests the borders in pairs where it can, such as 0x1F64F inside and 0x1F650 outside. The digit 1
// is outside while 0xFE0F and the range from 0x20D0 to 0x20FF are inside, which is why a keycap as
// a whole does not count as emoji only.
TEST(EmojiHelpers, theEmojiRangesAreClosed) {
    struct Case {
        char32_t scalar;
        bool emoji;
    };
    for (const auto& c :
         {Case{0x1F600, true},  Case{0x1F64F, true}, Case{0x1F650, false}, Case{0x1F2FF, false},
          Case{0x1F300, true},  Case{0x1F6FF, true}, Case{0x1F1E5, false}, Case{0x1F1E6, true},
          Case{0x25FF, false},  Case{0x2600, true},  Case{0x27BF, true},   Case{0x27C0, false},
          Case{0xFE00, true},   Case{0xFE0F, true},  Case{0x1F900, true},  Case{0x1F9FF, true},
          Case{0x1FA00, false}, Case{0x20D0, true},  Case{0x20FF, true},   Case{0x200D, false},
          Case{U'a', false},    Case{U'1', false}}) {
        SCOPED_TRACE(static_cast<unsigned>(c.scalar));
        EXPECT_EQ(ov::isEmoji(c.scalar), c.emoji);
    }
    EXPECT_TRUE(ov::isZeroWidthJoiner(0x200D));
    EXPECT_FALSE(ov::isZeroWidthJoiner(0x200C));
}

// The joiner is treated differently by the two tests: a text of joiners alone passes as only
// emoji, yet a joiner does not make a text contain emoji. An empty text is not emoji only, so it
// never enlarges the font.
TEST(EmojiHelpers, textTests) {
    EXPECT_FALSE(ov::containsOnlyEmoji(""));
    EXPECT_TRUE(ov::containsOnlyEmoji("\u200D"));
    EXPECT_TRUE(ov::containsOnlyEmoji(kGrin + "\u200D" + kGrin));
    EXPECT_FALSE(ov::containsOnlyEmoji(kGrin + " "));
    EXPECT_TRUE(ov::containsEmoji("say " + kGrin));
    EXPECT_FALSE(ov::containsEmoji("\u200D plain"));
    EXPECT_TRUE(ov::isSingleEmoji(kGrin));
    EXPECT_FALSE(ov::isSingleEmoji(kGrin + kGrin));
    EXPECT_FALSE(ov::isSingleEmoji("a"));
    EXPECT_EQ(ov::glyphCount("ab"), 2);
}

}  // namespace
