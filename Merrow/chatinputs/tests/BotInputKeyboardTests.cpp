/*
 * Drives the text composer the way a user would: the fixture shows it in the slot, typed text and
 * a tap on the send button open an options sheet, and the sheet's Save button finally calls the
 * closure that was given to show. That closure fills two vectors side by side, one with the answer
 * and one with its option object. Presenting and dismissing run on the virtual clock, so the
 * helpers advance it before a test looks at the result. Other cases cover hiding, a composer or
 * presenter that is released early, and a show without a slot.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Merrow/chatinputs/OVBotInputKeyboard.hpp"
#include "Merrow/chatinputs/OVSendOptionViewController.hpp"
#include "Merrow/chatinputs/OVTextInputView.hpp"
#include "Merrow/chatinputs/SendingOptionChoice.hpp"
#include "Merrow/chatinputs/tests/InputSlotFixture.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/testkit/ui/ControllerDrivers.hpp"
#include "platform/testkit/ui/ListDrivers.hpp"
#include "platform/testkit/ui/TextInputDriver.hpp"
#include "platform/ui/controllers/UIBarButtonItem.hpp"
#include "platform/ui/controllers/UINavigationItem.hpp"
#include "platform/ui/core/SystemKeyboard.hpp"

namespace {

// The composer in the slot of the conversation stand-in; the answers keep their options.
class BotInputKeyboardTest : public ov::test::InputSlotTest {
protected:
    std::shared_ptr<OVBotInputKeyboard> composer = std::make_shared<OVBotInputKeyboard>();
    // Filled by the same closure as `answers`, so options[i] belongs to answers[i]. An Answer only
    // records whether there was an option, which is too little for tests that look inside it.
    std::vector<std::shared_ptr<OVMessageSendingOption>> options;

    // Calls show directly with its own closure so that the option objects can be kept.
    // setInputView has to come first, since show throws when there is no slot.
    BotInputKeyboardTest() {
        pf::Bundle::setMain(pf::Bundle::inMemory("Host", "com.example.host"));
        composer->setInputView(slot);
        composer->show(screen,
                       [this](const OVMessageContent& content, const std::vector<OVContextObject>& context,
                              const std::shared_ptr<OVMessageSendingOption>& option) {
                           answers.push_back(ov::test::Answer{content, context.size(), option != nullptr});
                           options.push_back(option);
                       });
        // This is a second reference to the composer. A test that wants the composer destroyed has
        // to clear this one as well as `composer`.
        currentKeyboard = composer;
        clock.advance(1);
        window->layoutIfNeeded();
    }

    // Typing adds to what the bar already holds, so "Hello" followed by a call with "!" sends
    // "Hello!". The clock runs until idle so that the sheet is up before optionsScreen is asked
    // for it.
    void typeAndSend(const std::string& text) {
        pf::test::type(*composer->textView->textInput, text);
        pf::test::tapButton(composer->textView->sendButton);
        clock.runUntilIdle();
    }
    // Gives null when nothing is presented or when the presented controller is of another kind,
    // because a cast of a null pointer is null again. tapOption and save use the result unchecked,
    // so call them only while the sheet is up.
    std::shared_ptr<OVSendOptionViewController> optionsScreen() const {
        auto navigation =
            std::dynamic_pointer_cast<pf::UINavigationController>(screen->presentedViewController());
        return navigation
                   ? std::dynamic_pointer_cast<OVSendOptionViewController>(navigation->topViewController())
                   : nullptr;
    }
    // Takes the section first, the reverse of IndexPath::forRow. The row is scrolled to the middle
    // and laid out again before the tap, so that a row further down is on screen when it is
    // touched. A failing ASSERT leaves only this helper, and the calling test goes on.
    void tapOption(long section, long row) {
        auto table = optionsScreen()->tableView();
        table->layoutIfNeeded();
        table->scrollToRow(pf::IndexPath::forRow(row, section), pf::UITableViewScrollPosition::middle, false);
        table->layoutIfNeeded();
        ASSERT_TRUE(pf::test::tapRow(*table, pf::IndexPath::forRow(row, section)));
    }
    // Running until idle handles the tap, and the further advance gives the sheet time to go away,
    // which callers check right afterwards.
    void save() {
        ASSERT_TRUE(pf::test::tapBarButtonItem(optionsScreen()->navigationItem()->rightBarButtonItem()));
        clock.runUntilIdle();
        clock.advance(1);
    }
};

TEST_F(BotInputKeyboardTest, showingFillsTheSlotWithTheBarAtOnce) {
    EXPECT_EQ(composer->layoutMode(), OVInputLayoutMode::fixeSizeKeyboard);
    ASSERT_NE(composer->textView, nullptr);
    EXPECT_EQ(composer->textView->superview(), slot) << "in the slot itself, not its container";
    EXPECT_FALSE(composer->textView->attachmentPlaceholder->isHidden());
    // Checks that there is no text at all; a present but empty string would not pass.
    EXPECT_FALSE(composer->textView->placeholderLabel->text());
    EXPECT_EQ(composer->fromController.lock(), screen);
    EXPECT_TRUE(heights.empty()) << "no height announcement";
    EXPECT_TRUE(slot->transform().isIdentity()) << "no slide";
    EXPECT_FALSE(composer->textView->textInput->isFirstResponder()) << "the focus waits for the user's tap";
    EXPECT_FALSE(pf::SystemKeyboard::shared().isVisible());
    EXPECT_DOUBLE_EQ(composer->textView->frame().size.width, slot->bounds().size.width);
    EXPECT_DOUBLE_EQ(composer->textView->frame().size.height, slot->bounds().size.height);
}

TEST_F(BotInputKeyboardTest, theAnswerLeavesOnlyWhenTheOptionsAreSaved) {
    typeAndSend("  ");
    EXPECT_TRUE(answers.empty()) << "a text of spaces is accepted, and waits for the options";
    // Hides the fixture's member of the same name, hence `this->options` below. Holding the sheet
    // also keeps it alive after it has been dismissed, so its currentOption can still be compared.
    auto options = optionsScreen();
    ASSERT_NE(options, nullptr);
    tapOption(0, 0);  // confetti
    tapOption(2, 1);  // e-mail with prediction
    save();
    ASSERT_EQ(answers.size(), 1u);
    const auto* text = answers[0].content.as<OVMessageContent::Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "  ") << "sent as typed";
    EXPECT_FALSE(text->secured);
    EXPECT_EQ(answers[0].contextCount, 0u);
    ASSERT_NE(this->options[0], nullptr);
    // Compares pointers: the closure receives the very object the sheet was editing.
    EXPECT_EQ(this->options[0], options->currentOption);
    EXPECT_EQ(this->options[0]->backgroundAnimation, BackgroundAnimation::confetti);
    EXPECT_FALSE(this->options[0]->foregroundAnimation);
    EXPECT_TRUE(ov::isSelected(*this->options[0], OVChatInputKeyboardType::email(true)));
    EXPECT_EQ(screen->presentedViewController(), nullptr) << "the options screen goes away";
    EXPECT_EQ(window->subviews().size(), 1u) << "and leaves the window";
}

TEST_F(BotInputKeyboardTest, savingWithoutTicksSendsAnOptionWithoutChoices) {
    typeAndSend("Hello");
    save();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].content.as<OVMessageContent::Text>()->text, "Hello");
    ASSERT_NE(options[0], nullptr) << "an option, not none";
    EXPECT_FALSE(options[0]->backgroundAnimation);
    EXPECT_FALSE(options[0]->foregroundAnimation);
    EXPECT_TRUE(options[0]->messageType.isNone());
}

// The tick made on the first sheet matters: the second sheet's empty backgroundAnimation shows
// that each sheet has an option of its own.
TEST_F(BotInputKeyboardTest, aSecondSendNeedsAnEditAndEachSheetStartsEmpty) {
    typeAndSend("Hello");
    auto first = optionsScreen();
    pf::test::tapButton(composer->textView->sendButton);
    EXPECT_EQ(optionsScreen(), first) << "the send button stays off until the text is edited";
    tapOption(0, 0);
    first->dismiss(false);
    clock.advance(1);
    EXPECT_TRUE(answers.empty()) << "leaving the sheet without Save sends nothing";

    // The unsent "Hello" is still in the bar, so this edit turns the send button on again and the
    // answer becomes "Hello!".
    typeAndSend("!");
    auto second = optionsScreen();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_FALSE(second->currentOption->backgroundAnimation);
    save();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].content.as<OVMessageContent::Text>()->text, "Hello!");
}

TEST_F(BotInputKeyboardTest, hidingLeavesTheBarInTheSlot) {
    pf::test::type(*composer->textView->textInput, "Draft");
    composer->hide();
    clock.advance(1);
    EXPECT_EQ(composer->textView->superview(), slot);
    EXPECT_TRUE(slot->transform().isIdentity());
    EXPECT_EQ(composer->textView->textInput->text(), "Draft");
}

TEST_F(BotInputKeyboardTest, aReleasedComposerOrAGonePresenterSendsNothing) {
    // The composer released while its bar stays in the slot.
    auto bar = composer->textView;
    // Both references must go for the composer to be destroyed. `bar` keeps the view alive, so its
    // button can still be tapped with no composer behind it.
    currentKeyboard = nullptr;
    composer = nullptr;
    pf::test::type(*bar->textInput, "Hello");
    pf::test::tapButton(bar->sendButton);
    clock.runUntilIdle();
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_TRUE(answers.empty());

    // A composer whose presenting controller is gone builds the sheet without showing it.
    auto other = std::make_shared<OVBotInputKeyboard>();
    other->setInputView(slot);
    // This local is the only strong reference to the presenter, because the composer's
    // fromController is weak. Clearing it below leaves the composer with nobody to present from.
    auto presenter = std::make_shared<pf::UIViewController>();
    other->show(presenter, answerClosure());
    presenter = nullptr;
    pf::test::type(*other->textView->textInput, "Hi");
    pf::test::tapButton(other->textView->sendButton);
    clock.runUntilIdle();
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    // Called directly because the tap gives no access to the sheet it builds. A sheet without a
    // presenting controller was made but not shown.
    auto sheet = other->presentSendOption(OVMessageContent::text("Hi"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->presentingViewController(), nullptr);
    EXPECT_TRUE(answers.empty());
}

TEST_F(BotInputKeyboardTest, showingWithoutASlotIsAProgrammingError) {
    auto other = std::make_shared<OVBotInputKeyboard>();
    EXPECT_THROW(other->show(screen, answerClosure()), std::exception);
    EXPECT_NO_THROW(other->hide()) << "hiding without a slot does nothing";
}

}  // namespace
