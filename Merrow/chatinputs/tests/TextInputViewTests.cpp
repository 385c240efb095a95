/*
 * Exercises the growing text bar by itself, in a window that fixes its sides and bottom and leaves
 * its height free. A user edit refreshes the send button and the placeholder, the next layout
 * measures the text again and resizes the bar, and a check 0.05 seconds after the edit reports a
 * changed height through sizeDidChangeClosure. The fixture records sent texts, size notices and
 * attachment taps, which the tests compare after moving the virtual clock. A text set from code
 * takes no part in this chain until the user edits it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Merrow/chatinputs/OVTextInputView.hpp"
#include "Merrow/chatinputs/tests/ChatThemeFixture.hpp"
#include "NKExtensions/ui/UIViewHelpers.hpp"
#include "platform/render/PangoTextMetrics.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/testkit/ui/RenderedText.hpp"
#include "platform/testkit/ui/TextInputDriver.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"
#include "platform/ui/core/UIWindow.hpp"
#include "platform/ui/core/ViewTreeDump.hpp"

namespace {

// A window 320 points wide whose bottom holds the bar; the bar's height follows its intrinsic
// size through the window's layout, as it does in the screens that embed it.
class TextInputViewTest : public pf::test::VirtualClockTest {
protected:
    // Installed by a member initialiser, so the theme is in place before the constructor body
    // builds the bar that reads it.
    std::shared_ptr<OVAppearance> theme = ov::test::installTheme();
    std::shared_ptr<pf::UIWindow> window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, 320, 480});
    std::shared_ptr<OVTextInputView> bar;
    std::vector<std::string> sent;
    int sizeChanges = 0;
    int attachmentTaps = 0;

    TextInputViewTest() {
        window->makeKeyAndVisible();
        bar = OVTextInputView::view(
            "Your answer", OVTextInputView::kDefaultXibName, [this] { ++attachmentTaps; },
            [this](const std::string& text) { sent.push_back(text); });
        bar->sizeDidChangeClosure = [this] { ++sizeChanges; };
        // Otherwise the bar's frame would be turned into constraints of its own, which would
        // compete with the ones added below.
        bar->setTranslatesAutoresizingMaskIntoConstraints(false);
        window->addSubview(bar);
        // No constraint sets the top or the height. The height comes from the bar's intrinsic size
        // and, with the bottom fixed, the bar grows upwards.
        window->addConstraints({bar->leadingAnchor().constraint(window->leadingAnchor()),
                                window->trailingAnchor().constraint(bar->trailingAnchor()),
                                window->bottomAnchor().constraint(bar->bottomAnchor())});
        window->layoutIfNeeded();
        // An EXPECT, because the fatal ASSERT macros return from the function and cannot be used
        // in a constructor.
        EXPECT_TRUE(bar->textInput->becomeFirstResponder());
        // Drains what building and focusing have scheduled, so that a test's notices come from its
        // own edits.
        clock.runAll();
    }

    pf::CGFloat barHeight() const { return bar->frame().size.height; }
    pf::CGFloat lineHeight() const { return bar->textInput->font().lineHeight(); }
    // The height the text view needs for its text at its width.
    pf::CGFloat fitted() const {
        // The width is the real one and the height practically unlimited, so this gives the full
        // height of the text even when the bar has stopped growing and scrolls.
        return bar->textInput->sizeThatFits(pf::Size{bar->textInput->bounds().size.width, 1e9}).height;
    }
    bool placeholderShown() const { return !bar->placeholderLabel->isHidden(); }
};

TEST_F(TextInputViewTest, theFactoryGivesAnEmptyBarDressedByTheTheme) {
    EXPECT_EQ(bar->placeholderLabel->text(), "Your answer");
    EXPECT_TRUE(placeholderShown());
    EXPECT_FALSE(bar->sendButton->isEnabled());
    EXPECT_EQ(bar->textInput->text(), "");
    EXPECT_DOUBLE_EQ(bar->textInput->font().pointSize(), 17);
    EXPECT_EQ(bar->textInput->emojiDelegate.lock(), bar);
    EXPECT_EQ(bar->sendButton->image(pf::UIControlState::normal), theme->inputAppearance->sendIcon);
    EXPECT_EQ(bar->inputContainer->image(), theme->inputAppearance->inputTextContainer);
    EXPECT_EQ(bar->sendButton->imageView()->ownTintColor(), theme->mainTintColor);
    EXPECT_EQ(bar->attachmentButton->imageView()->ownTintColor(), theme->mainTintColor);
    EXPECT_EQ(bar->attachmentButton->imageView()->contentMode(), pf::UIViewContentMode::scaleAspectFit);
    EXPECT_EQ(bar->textInput->ownTintColor(), theme->mainTintColor);
    // The 16 is the space around the text view, 8 points above and 8 below.
    EXPECT_DOUBLE_EQ(barHeight(), fitted() + 16);
    EXPECT_GT(barHeight(), lineHeight() + 16 + 16 - 1e-9) << "one line and the text view's insets, plus 16";

    // This overload takes no attachment closure and the bar is never put in a window; only what
    // the factory itself sets is checked.
    auto plain = OVTextInputView::view(std::nullopt, [](const std::string&) {});
    EXPECT_FALSE(plain->placeholderLabel->text()) << "no placeholder clears the nib's";
    EXPECT_FALSE(plain->leftButtonClosure);
}

TEST_F(TextInputViewTest, theNibLaysTheBarOutAroundItsTextView) {
    pf::test::type(*bar->textInput, "hello");
    clock.runAll();
    // The widths add up inside the 8 point margins: 36 for the attachment area, 4 of spacing and
    // 264 for the input area make 304. In height, 8 + 37 + 8 gives the bar's 53.
    EXPECT_EQ(pf::ViewTreeDump::dump(*bar),
              "OVTextInputView (0 427 320 53)\n"
              "  UIStackView (8 0 304 53)\n"
              "    UIView (0 0 36 53)\n"
              "      UIButton (0 0 36 53)\n"
              "        UIImageView (18 26.5 0 0)\n"
              "    UIView (40 0 264 53)\n"
              "      UIImageView (0 4 264 45)\n"
              "      OVEmojiTextField (8 8 212 37) \"hello\"\n"
              "      UILabel (13 16 93.5 20.4) \"Your answer\" hidden\n"
              "      UIButton (224 9 36 36)\n"
              "        UIImageView (6 6 24 24)\n");
}

TEST_F(TextInputViewTest, theSendButtonAndThePlaceholderFollowUserEdits) {
    pf::test::type(*bar->textInput, "Hi");
    EXPECT_TRUE(bar->sendButton->isEnabled());
    EXPECT_FALSE(placeholderShown());
    pf::test::backspace(*bar->textInput, 2);
    EXPECT_FALSE(bar->sendButton->isEnabled());
    EXPECT_TRUE(placeholderShown());

    // The button and the placeholder keep the state left by the backspaces, although the text view
    // is no longer empty.
    bar->textInput->setText("Written in code");
    EXPECT_FALSE(bar->sendButton->isEnabled()) << "a text written from code refreshes nothing";
    EXPECT_TRUE(placeholderShown());
    clock.runAll();
    EXPECT_EQ(sizeChanges, 0);
}

TEST_F(TextInputViewTest, sendingHandsTheTextAsTypedAndWaitsForTheNextEdit) {
    pf::test::type(*bar->textInput, "  an answer  ");
    ASSERT_TRUE(pf::test::tapButton(bar->sendButton));
    // The bar hands over the raw text with its outer spaces; trimming is left to whoever receives
    // it.
    EXPECT_EQ(sent, (std::vector<std::string>{"  an answer  "}));
    EXPECT_EQ(bar->textInput->text(), "  an answer  ") << "the text stays";
    EXPECT_FALSE(bar->sendButton->isEnabled());
    EXPECT_FALSE(placeholderShown());
    // Sending disables the button, so this tap does nothing until the next edit enables it again.
    pf::test::tapButton(bar->sendButton);
    EXPECT_EQ(sent.size(), 1u) << "no second send without an edit";
    pf::test::type(*bar->textInput, "!");
    EXPECT_TRUE(bar->sendButton->isEnabled());
    pf::test::tapButton(bar->sendButton);
    EXPECT_EQ(sent.back(), "  an answer  !");
}

TEST_F(TextInputViewTest, theAttachmentButtonCallsItsClosureAndItsAreaCanBeHidden) {
    EXPECT_EQ(pf::ViewTreeDump::line(*bar->attachmentPlaceholder), "UIView (0 0 36 53)");
    pf::test::tapButton(bar->attachmentButton);
    EXPECT_EQ(attachmentTaps, 1);
    // A hidden area gives up its spacing along with its width, so the input area grows from 264 to
    // the full 304.
    bar->attachmentPlaceholder->setHidden(true);
    window->layoutIfNeeded();
    EXPECT_EQ(bar->containerView->frame().origin.x, 0) << "the input area takes the attachment area's place";
    EXPECT_DOUBLE_EQ(bar->containerView->frame().size.width, 304);
    bar->leftButtonClosure = nullptr;
    // Calls the handler directly, to check that it copes with an absent closure.
    bar->attachmentButtonPressed(*bar->attachmentButton);
    EXPECT_EQ(attachmentTaps, 1);
}

TEST_F(TextInputViewTest, theBarGrowsLineByLineUpToItsLimitAndBack) {
    const auto heightConstraint = nk::getHeightConstraint(*bar->textInput);
    ASSERT_TRUE(heightConstraint);
    std::vector<pf::CGFloat> heights;
    std::vector<pf::CGFloat> fittedHeights;
    std::vector<bool> scrolling;
    // Index 0 of the vectors stands for two lines, so index 5 is the seventh line and index 6 the
    // eighth. Each pass types two characters, a break and a letter.
    for (int lines = 2; lines <= 8; ++lines) {
        pf::test::pressReturn(*bar->textInput);
        pf::test::type(*bar->textInput, "x");
        // Runs the delayed checks of this pass before the next one starts, so that each growth is
        // counted separately.
        clock.runAll();
        heights.push_back(barHeight());
        fittedHeights.push_back(fitted());
        scrolling.push_back(bar->textInput->isScrollEnabled());
    }
    // Lines 2 to 6 grow the bar; from 7 lines on the text view would need more than 152 points.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i + 2);
        EXPECT_LT(fittedHeights[i], 152);
        EXPECT_DOUBLE_EQ(heights[i], fittedHeights[i] + 16);
        EXPECT_DOUBLE_EQ(bar->textInput->frame().size.height + 16, barHeight() > 151 ? 152 : barHeight());
        EXPECT_FALSE(scrolling[i]);
        if (i > 0) {
            EXPECT_GT(heights[i], heights[i - 1]);
        }
    }
    EXPECT_GE(fittedHeights[5], 152);
    EXPECT_DOUBLE_EQ(heights[5], 152);
    EXPECT_DOUBLE_EQ(heights[6], 152);
    EXPECT_TRUE(scrolling[5]);
    EXPECT_TRUE(scrolling[6]);
    // At the limit the text view gets what the 152 points leave after the spacing: 152 - 16 = 136.
    EXPECT_DOUBLE_EQ(heightConstraint->constant(), 136);
    EXPECT_DOUBLE_EQ(bar->textInput->frame().size.height, 136);
    EXPECT_EQ(pf::ViewTreeDump::line(*bar), "OVTextInputView (0 328 320 152)");
    EXPECT_EQ(sizeChanges, 6) << "one notice per edit that changed the height";

    // Seven passes of two characters make 14, so this empties the text view. The clock runs only
    // afterwards, so the whole collapse is told once.
    pf::test::backspace(*bar->textInput, 14);
    clock.runAll();
    EXPECT_DOUBLE_EQ(barHeight(), fitted() + 16);
    EXPECT_LT(barHeight(), 60);
    EXPECT_FALSE(bar->textInput->isScrollEnabled());
    EXPECT_DOUBLE_EQ(heightConstraint->constant(), fitted());
    EXPECT_EQ(sizeChanges, 7);
}

// A typo fixed where it stands: the caret put there by a tap or moved there by the keys, the
// fix typed there, and the answer sent as fixed; in Latin and right-to-left text (Left reads
// on), in one line and in a bar grown to its limit around a text of many pieces.
TEST_F(TextInputViewTest, aTypoIsFixedWhereItStandsAndTheFixedAnswerIsSent) {
    std::string many;
    // Each line has 10 characters, so the 300 lines take 3000 and "end" starts at offset 3000.
    // That is where the first of the long cases puts its caret; the other long case goes up to the
    // start of the last numbered line, at 2990.
    for (int i = 0; i < 300; ++i) {
        many += "word " + std::to_string(1000 + i) + "\n";
    }
    many += "end";  // 3003 characters, past the 2 KB pieces of a layout
    struct Case {
        std::string typed;
        std::vector<std::string> steps;
        // The bar character marks where the caret must stand. It is taken out again to get the
        // answer that should be sent.
        std::string expected;
    };
    // In "hello wrld" the caret starts at 10, three steps left bring it to 7, between "w" and "r",
    // and the "o" goes in there. In the right-to-left rows an offset counts characters in reading
    // order, and the right key moves back towards the start of the text.
    const std::vector<Case> cases = {
        {"helo world", {"caret 3", "type l"}, "hell|o world"},
        {"good morming", {"caret 9", "backspace", "type n"}, "good morn|ing"},
        {"hello wrld", {"left", "left", "left", "type o"}, "hello wo|rld"},
        {"xhello", {"home", "delete"}, "|hello"},
        {"שלם", {"right", "type ו"}, "שלו|ם"},
        {"שלום עלם", {"caret 6", "type ו"}, "שלום עו|לם"},
        {"مرحا", {"caret 3", "type ب"}, "مرحب|ا"},
        {many, {"caret 3000", "delete", "type E"}, many.substr(0, 3000) + "E|nd"},
        {many, {"end", "up", "home", "type X", "delete"}, many.substr(0, 2990) + "X|ord 1299\nend"},
    };
    auto centre = [](const pf::UIView& view) {
        // Converting to a null view gives window coordinates, which is what tapAt is given.
        return view.convert(pf::Point{view.bounds().midX(), view.bounds().midY()}, nullptr);
    };
    // Measured as drawn: the taps aim at the glyphs in the window's picture.
    pf::TextMetrics::install(std::make_shared<pf::PangoTextMetrics>());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.substr(0, 20));
        bar->textInput->setText("");
        ASSERT_TRUE(pf::test::typeText(*window, c.typed));
        clock.runAll();
        window->layoutIfNeeded();
        pf::test::play(*window, c.steps, bar->textInput.get());
        EXPECT_TRUE(pf::test::caretStandsAt(*window, *bar->textInput, c.expected));
        pf::test::tapAt(*window, centre(*bar->sendButton));
        std::string answer = c.expected;
        answer.erase(answer.find('|'), 1);
        ASSERT_FALSE(sent.empty());
        // The list keeps the answers of the earlier cases, so only its last entry belongs to this
        // one.
        EXPECT_EQ(sent.back(), answer);
    }
}

// A text view whose text needs a set height, to put the fitted height right at the limit.
class FixedFitTextView : public OVEmojiTextField {
public:
    FixedFitTextView() : OVEmojiTextField(Key{}, pf::Rect{0, 0, 200, 36}, pf::UIFont::system(17)) {}
    // The height reported for any width; the test sets it before each measurement.
    pf::CGFloat needed = 0;
    pf::Size sizeThatFits(pf::Size size) const override { return pf::Size{size.width, needed}; }
};

TEST_F(TextInputViewTest, theLimitSitsAtAFittedHeightOf152) {
    struct Case {
        double fitted;
        double barHeight;
        double constraint;
        bool scrolls;
    };
    auto text = std::make_shared<FixedFitTextView>();
    text->addConstraint(text->heightAnchor().constraint(36.0));
    auto holder = pf::UIView::make();
    holder->addSubview(text);
    bar->textInput = text;
    // The limit tests the height of the text, not that of the bar: at 151.9 the bar is still 151.9
    // + 16 = 167.9 high, and at 152 it drops to 152 and scrolls. The small heights that follow the
    // large ones check that scrolling is switched off again.
    for (const auto& c : {Case{151.9, 167.9, 151.9, false}, Case{152, 152, 136, true},
                          Case{40, 56, 40, false}, Case{300, 152, 136, true}, Case{20, 36, 20, false}}) {
        SCOPED_TRACE(c.fitted);
        text->needed = c.fitted;
        // Asking for the size is more than a measurement: it also updates the height constraint
        // and the scrolling flag that are checked below.
        const auto size = bar->intrinsicContentSize();
        EXPECT_DOUBLE_EQ(size.height, c.barHeight);
        EXPECT_DOUBLE_EQ(size.width, 320);
        const auto constraint = nk::getHeightConstraint(*text);
        ASSERT_TRUE(constraint);
        EXPECT_DOUBLE_EQ(constraint->constant(), c.constraint);
        EXPECT_EQ(text->isScrollEnabled(), c.scrolls);
    }
}

TEST_F(TextInputViewTest, theHeightNoticeComesAFiftiethOfASecondAfterTheEdit) {
    pf::test::pressReturn(*bar->textInput);
    clock.advance(0.049);
    EXPECT_EQ(sizeChanges, 0) << "the bar has grown, the notice is not due yet";
    // Brings the total to 0.05 seconds after the edit, the moment the check is due.
    clock.advance(0.001);
    EXPECT_EQ(sizeChanges, 1);

    // A second edit after the bar grew but before the first check: the growth is still told,
    // once.
    pf::test::pressReturn(*bar->textInput);
    // Long enough for the bar to grow, too short for the check. The next edit then schedules a
    // second check while the first is still pending, and the growth must not be told twice.
    clock.advance(0.01);
    const pf::CGFloat grown = bar->frame().height();
    pf::test::type(*bar->textInput, "y");
    EXPECT_EQ(bar->frame().height(), grown);
    clock.runAll();
    EXPECT_EQ(sizeChanges, 2);

    pf::test::type(*bar->textInput, "z");
    clock.runAll();
    EXPECT_EQ(sizeChanges, 2) << "an edit that keeps the height tells nothing";
}

TEST_F(TextInputViewTest, theCheckRunsEvenAfterTheBarWasRemoved) {
    pf::test::pressReturn(*bar->textInput);
    std::weak_ptr<OVTextInputView> weakBar = bar;
    // Removed before a layout could run, so the bar still has its old height when the check
    // compares it.
    bar->removeFromSuperview();
    // The window and the fixture have now both let go, which leaves the scheduled check as the
    // bar's only owner. It must release the bar once it has run.
    bar.reset();
    EXPECT_FALSE(weakBar.expired()) << "the pending check holds the bar";
    clock.runAll();
    EXPECT_TRUE(weakBar.expired());
    EXPECT_EQ(sizeChanges, 0) << "nothing resized the bar after the edit";
}

TEST_F(TextInputViewTest, setupInputViewPreparesABarMadeForAnotherInputArea) {
    pf::test::type(*bar->textInput, "text");
    // The button goes back to disabled although the text is still there, so the next edit decides
    // again. The call also repeats the wiring of the emoji delegate, which the text view holds
    // only weakly.
    bar->setupInputView();
    EXPECT_FALSE(bar->sendButton->isEnabled());
    EXPECT_FALSE(bar->textInput->isScrollEnabled());
    EXPECT_TRUE(pf::contains(bar->autoresizingMask(), pf::UIViewAutoresizing::flexibleHeight));
    EXPECT_EQ(bar->textInput->emojiDelegate.lock(), bar);
}

}  // namespace
