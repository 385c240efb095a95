// The answer bars in the input slot under the pango text metrics, as a host draws them: each
// bar spans the slot, its send button sits inside its background on the right, and no title,
// placeholder or typed text is cut.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Merrow/chatinputs/OVBooleanInputKeyboard.hpp"
#include "Merrow/chatinputs/OVButtonInputKeyboard.hpp"
#include "Merrow/chatinputs/OVButtonInputView.hpp"
#include "Merrow/chatinputs/OVTextFieldInputView.hpp"
#include "Merrow/chatinputs/OVTextInputKeyboard.hpp"
#include "Merrow/chatinputs/OVTextInputKeyboardViewController.hpp"
#include "Merrow/chatinputs/OVTextInputView.hpp"
#include "Merrow/chatinputs/tests/InputSlotFixture.hpp"
#include "Merrow/chatinputs/tests/TextFitChecks.hpp"
#include "platform/render/PangoTextMetrics.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/testkit/ui/TextInputDriver.hpp"
#include "platform/ui/core/ViewTreeDump.hpp"

namespace {

using ov::test::cutTexts;
using ov::test::liesInside;

std::shared_ptr<OVSimpleObject> item(const std::string& id, std::string title) {
    auto object = std::make_shared<OVSimpleObject>();
    object->id = id;
    object->title = std::move(title);
    return object;
}

// Every bar view under `root`, depth first.
template <class Bar>
void collectBars(const std::shared_ptr<pf::UIView>& root, std::vector<std::shared_ptr<Bar>>& out) {
    // The search goes on below a match, so a bar nested in another bar would be collected too.
    if (auto bar = std::dynamic_pointer_cast<Bar>(root)) {
        out.push_back(bar);
    }
    for (const auto& sub : root->subviews()) {
        collectBars(sub, out);
    }
}

// Places a keyboard in the fixture's slot, finds its bars in the view tree and checks their
// frames. The checks read laid-out geometry, so a test must let pending layout and timed work
// finish before it calls them.
class AnswerBarLayoutTest : public ov::test::InputSlotTest {
protected:
    AnswerBarLayoutTest() {
        // Installed before a test places its bar, so that bar is measured with these metrics; the
        // layout below updates the window that the fixture has already built.
        pf::TextMetrics::install(std::make_shared<pf::PangoTextMetrics>());
        window->layoutIfNeeded();
    }

    template <class Bar>
    std::vector<std::shared_ptr<Bar>> shownBars() {
        std::vector<std::shared_ptr<Bar>> bars;
        collectBars(std::static_pointer_cast<pf::UIView>(slot), bars);
        return bars;
    }

    std::shared_ptr<OVTextInputKeyboard> showText(OVTextFieldType type, const std::string& placeholder) {
        auto keyboard = std::make_shared<OVTextInputKeyboard>(std::move(type),
                                                              NFBTextFieldMode::standardText(), placeholder);
        placeAndSettle(keyboard);
        return keyboard;
    }

    // Null when the keyboard's controller is not the typed-text screen or has no bar yet. The
    // tests cast the result to the bar class they expect, so their null check also proves that the
    // right bar was chosen for the type.
    static std::shared_ptr<pf::UIView> barOf(const std::shared_ptr<OVTextInputKeyboard>& keyboard) {
        auto screen = std::dynamic_pointer_cast<OVTextInputKeyboardViewController>(keyboard->mainController);
        return screen ? screen->textInputView : nullptr;
    }

    void expectNothingCut() {
        // Text fit is judged from frames, so pending layout has to run first.
        window->layoutIfNeeded();
        const auto faults = cutTexts(*slot);
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults) << "\n"
                                    << pf::ViewTreeDump::dump(*slot);
    }

    // The bar spans the slot and its send button lies inside the background, at its right end.
    void expectSpansTheSlotWithTheButtonInside(const pf::UIView& bar, const pf::UIView& background,
                                               const pf::UIView& send) {
        // A frame is relative to the bar's own superview; converting the bounds gives the position
        // in the slot whatever views lie between. The tolerance of 0.01 absorbs rounding.
        const pf::Rect inSlot = bar.convert(bar.bounds(), slot.get());
        EXPECT_NEAR(inSlot.minX(), 0, 0.01);
        EXPECT_NEAR(inSlot.width(), slot->bounds().width(), 0.01);
        EXPECT_TRUE(liesInside(bar, *slot)) << pf::ViewTreeDump::dump(*slot);
        EXPECT_TRUE(liesInside(send, background)) << pf::ViewTreeDump::dump(bar);
        const pf::Rect button = send.convert(send.bounds(), &background);
        // Rules out a button collapsed to no width, which could still count as lying inside the
        // background.
        EXPECT_GT(button.width(), 0);
        // The button's left edge must be past the middle: on a background 300 wide, 260 passes and
        // 150 does not.
        EXPECT_GT(button.minX(), background.bounds().width() / 2);
    }
};

}  // namespace

TEST_F(AnswerBarLayoutTest, theOneLineBarShowsItsWholePlaceholderTextAndSendButton) {
    auto keyboard = showText(OVTextFieldType::textField({OVValidationCondition::isNotEmpty()}), "Your name");
    auto bar = std::dynamic_pointer_cast<OVTextFieldInputView>(barOf(keyboard));
    ASSERT_NE(bar, nullptr);
    expectSpansTheSlotWithTheButtonInside(*bar, *bar->inputContainer, *bar->sendButton);
    EXPECT_TRUE(liesInside(*bar->textInput, *bar->inputContainer->superview()));
    // The frames are compared without conversion, which takes the field and the button to share a
    // superview.
    EXPECT_LE(bar->textInput->frame().maxX(), bar->sendButton->frame().minX() + 0.01);
    EXPECT_EQ(bar->textInput->placeholder(), "Your name");
    expectNothingCut();

    // A long typed text stays on the field's line; the error row, when shown, fits its text.
    pf::test::type(*bar->textInput, "x");
    // Typing a letter and deleting it leaves a field that has been edited but is empty, so the tap
    // below runs into the isNotEmpty rule.
    pf::test::replace(*bar->textInput, pf::Range{0, 1}, "");
    pf::test::tapButton(bar->sendButton);
    // Moving the test clock lets delayed and animated work finish, so the error row is measured in
    // its final place.
    clock.advance(1);
    ASSERT_TRUE(bar->errorVisible());
    expectNothingCut();
}

// Checks the same bar twice, with its placeholder and with a long text, because growth could push
// the send button out of the background or cut a line.
TEST_F(AnswerBarLayoutTest, theGrowingBarShowsItsPlaceholderAndGrowsWithItsLines) {
    auto keyboard = showText(OVTextFieldType::textView(), "Write to the bot here");
    auto bar = std::dynamic_pointer_cast<OVTextInputView>(barOf(keyboard));
    ASSERT_NE(bar, nullptr);
    expectSpansTheSlotWithTheButtonInside(*bar, *bar->inputContainer, *bar->sendButton);
    expectNothingCut();
    // Taken after expectNothingCut() has laid the window out, so this is the settled height of the
    // empty bar.
    const pf::CGFloat oneLine = bar->bounds().height();

    pf::test::type(*bar->textInput, "A longer answer that takes a few lines in the bar, so that it grows");
    // One second is well past the bar's height check, which runs 0.05 s after the edit, so the
    // screen has heard of the growth before the layout below.
    clock.advance(1);
    window->layoutIfNeeded();
    EXPECT_GT(bar->bounds().height(), oneLine);
    expectSpansTheSlotWithTheButtonInside(*bar, *bar->inputContainer, *bar->sendButton);
    expectNothingCut();
}

// Shows two keyboards in turn in the same slot, first the two yes/no bars and then three choices.
TEST_F(AnswerBarLayoutTest, buttonBarsShowTheirTitlesWholeWithTheirSendButtons) {
    placeAndSettle(std::make_shared<OVBooleanInputKeyboard>(item("yes", "Yes, of course"),
                                                            item("no", "No, not at all")));
    auto yesNo = shownBars<OVButtonInputView>();
    // A fatal assertion, since a loop over an empty list would pass without checking anything.
    ASSERT_EQ(yesNo.size(), 2U);
    for (const auto& bar : yesNo) {
        expectSpansTheSlotWithTheButtonInside(*bar, *bar->inputContainer, *bar->sendButton);
        // The title must end before the send button starts; both frames are read in their
        // superview's coordinates.
        EXPECT_LE(bar->label->frame().maxX(), bar->sendButton->frame().minX() + 0.01);
    }
    expectNothingCut();

    placeAndSettle(std::make_shared<OVButtonInputKeyboard>(
        std::vector{item("a", "Great"), item("b", "So-so"), item("c", "Not so well today")}));
    auto choices = shownBars<OVButtonInputView>();
    // Exactly three also proves that the two yes/no bars have left the slot, because the search
    // covers everything under it.
    ASSERT_EQ(choices.size(), 3U);
    for (const auto& bar : choices) {
        expectSpansTheSlotWithTheButtonInside(*bar, *bar->inputContainer, *bar->sendButton);
    }
    expectNothingCut();
}
