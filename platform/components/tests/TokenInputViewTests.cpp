/*
 * Drives a token field by typing, backspacing and adding tokens, and checks what it then holds and
 * what it tells its delegate. The recorder turns each callback into one string in a single list,
 * so a comparison covers the order of the callbacks as well as their contents, and an extra one
 * fails it. Tests clear that list after their preparations, so that only the step under test is
 * compared.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/components/TokenInputView.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/TextInputDriver.hpp"

namespace {

// Records the field's callbacks in order.
struct Recorder : pf::TokenInputViewDelegate {
    std::vector<std::string> events;
    void tokenInputViewDidChangeText(pf::TokenInputView&, const std::optional<std::string>& text) override {
        // An absent text is written differently from an empty one, which gives "text:" alone.
        events.push_back("text:" + text.value_or("<none>"));
    }
    void tokenInputViewDidAddToken(pf::TokenInputView&, const std::shared_ptr<pf::Token>& token) override {
        events.push_back("added:" + token->displayText);
    }
    void tokenInputViewDidRemoveToken(pf::TokenInputView&, const std::shared_ptr<pf::Token>& token) override {
        events.push_back("removed:" + token->displayText);
    }
    void tokenInputViewDidChangeHeightTo(pf::TokenInputView&, pf::CGFloat height) override {
        // The height is cut to a whole number, so an expected string has to be built with the same
        // cast.
        events.push_back("height:" + std::to_string(static_cast<int>(height)));
    }
};

class TokenInputViewTest : public pf::test::VirtualClockTest {
protected:
    TokenInputViewTest() {
        field->setDelegate(recorder);
        // The first layout happens here and its reports are dropped, so that a test does not find
        // the field's setup among its events.
        field->layoutIfNeeded();
        recorder->events.clear();
    }
    std::shared_ptr<pf::TokenInputView> field = pf::UIView::make<pf::TokenInputView>(pf::Rect{0, 0, 200, 45});
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    // Shared by the tokens of a test: tokens with the same text and this object are equal, while
    // the same text with another object makes a different token.
    std::shared_ptr<pf::NSObject> object = std::make_shared<pf::NSObject>();
};

TEST_F(TokenInputViewTest, addingEmptiesTheTextReportsAddedThenTextThenHeightAndIgnoresAnEqualToken) {
    pf::test::type(*field->textField(), "ab");
    recorder->events.clear();
    field->addToken(std::make_shared<pf::Token>("#one", object));
    // The whole list is compared, so no height is reported while the token fits the first row. The
    // callback carries an empty string, although text() then holds no value.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"added:#one", "text:"}));
    EXPECT_FALSE(field->text());
    recorder->events.clear();
    field->addToken(std::make_shared<pf::Token>("#one", object));
    EXPECT_TRUE(recorder->events.empty());
    field->addToken(std::make_shared<pf::Token>("#one", std::make_shared<pf::NSObject>()));
    EXPECT_EQ(field->allTokens().size(), 2u);
}

TEST_F(TokenInputViewTest, tokensWrapOntoNewRowsAndTheNewHeightIsReported) {
    for (int i = 0; i < 6; ++i) {
        field->addToken(std::make_shared<pf::Token>("#token" + std::to_string(i), object));
    }
    EXPECT_GT(field->contentHeight(), 45);
    // The height comes last, after the events of the token that caused it.
    EXPECT_EQ(recorder->events.back(), "height:" + std::to_string(static_cast<int>(field->contentHeight())));
}

TEST_F(TokenInputViewTest, backspaceInTheEmptyTextSelectsThenRemovesTheLastToken) {
    field->addToken(std::make_shared<pf::Token>("#a", object));
    field->addToken(std::make_shared<pf::Token>("#b", object));
    recorder->events.clear();
    pf::test::backspace(*field->textField());
    // With two tokens the last one has index 1. The first backspace only selects, so the delegate
    // hears nothing until the second removes it.
    EXPECT_EQ(field->selectedTokenIndex(), 1u);
    EXPECT_TRUE(recorder->events.empty());
    pf::test::backspace(*field->textField());
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"removed:#b"}));
    ASSERT_EQ(field->allTokens().size(), 1u);
    // Typing drops the selection.
    pf::test::backspace(*field->textField());
    // The backspace before this selected "#a", the one token left. Typing must clear that
    // selection without removing the token.
    pf::test::type(*field->textField(), "x");
    EXPECT_FALSE(field->selectedTokenIndex());
    EXPECT_EQ(field->allTokens().size(), 1u);
}

TEST_F(TokenInputViewTest, thePlaceholderShowsOnlyWithoutTokens) {
    field->setPlaceholderText("Search");
    EXPECT_EQ(field->textField()->placeholder(), "Search");
    field->addToken(std::make_shared<pf::Token>("#a", object));
    EXPECT_FALSE(field->textField()->placeholder());
}

}  // namespace
