/*
 * Checks how a typed answer travels: text goes into the bar that a keyboard's screen hosts,
 * ov::typedTextAnswer decides whether it counts as a number or a text, and the result lands in the
 * fixture's list of answers. The other half is about space on screen: when the input height is
 * announced, by whom, and how the separator follows the system keyboard. A keyboard has to be
 * given its slot and shown before its bar can be reached, and delayed work runs when a test
 * advances the clock. That is why the tests place, settle or advance before they look.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "Merrow/chatinputs/OVTextFieldInputView.hpp"
#include "Merrow/chatinputs/OVTextInputKeyboard.hpp"
#include "Merrow/chatinputs/OVTextInputKeyboardViewController.hpp"
#include "Merrow/chatinputs/OVTextInputView.hpp"
#include "Merrow/chatinputs/tests/InputSlotFixture.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "platform/runtime/Locale.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/testkit/ui/TextInputDriver.hpp"
#include "platform/ui/core/SystemKeyboard.hpp"
#include "platform/ui/core/UIApplication.hpp"
#include "platform/ui/core/ViewTreeDump.hpp"

namespace {

using TextInputKeyboardCondition = OVValidationCondition;

// A keyboard of each kind, as the input descriptions make them.
struct Kind {
    // The key kind() searches by and the label in test traces. The first match wins, so two
    // entries must not share a name.
    std::string name;
    OVTextFieldType type;
    // Keyboards made by showKind from the same entry are handed the same mode pointer, because
    // kind() keeps its table for the whole process. A test that altered the mode would change what
    // later tests see.
    std::shared_ptr<NFBTextFieldMode> mode;
};

// Only the keyboard type departs from a default-constructed mode, so the number kind differs from
// an unconfigured field in nothing else.
std::shared_ptr<NFBTextFieldMode> decimalPadMode() {
    auto mode = std::make_shared<NFBTextFieldMode>();
    mode->keyboardType = pf::UIKeyboardType::decimalPad;
    return mode;
}

// The order of the rules matters: the e-mail entry puts isEmail before isNotEmpty, and the test of
// the validated bar relies on that to get the e-mail complaint for an empty field. The last entry
// is the one made with textView, which brings the growing bar instead of the one-line bar.
std::vector<Kind> kinds() {
    return {
        {"givenName", OVTextFieldType::textField({TextInputKeyboardCondition::isNotEmpty()}),
         NFBTextFieldMode::givenName(true)},
        {"familyName", OVTextFieldType::textField({TextInputKeyboardCondition::isNotEmpty()}),
         NFBTextFieldMode::familyName(false)},
        {"phoneNumber",
         OVTextFieldType::textField(
             {TextInputKeyboardCondition::isNotEmpty(), TextInputKeyboardCondition::isPhone()}),
         NFBTextFieldMode::phone(true)},
        {"email",
         OVTextFieldType::textField(
             {TextInputKeyboardCondition::isEmail(), TextInputKeyboardCondition::isNotEmpty()}),
         NFBTextFieldMode::email(true)},
        {"password", OVTextFieldType::textField({TextInputKeyboardCondition::isNotEmpty()}),
         NFBTextFieldMode::password(true)},
        {"number", OVTextFieldType::textField({TextInputKeyboardCondition::isNotEmpty()}), decimalPadMode()},
        {"text", OVTextFieldType::textView(), NFBTextFieldMode::standardText()},
    };
}

// The table is built on the first call and then kept, so the returned reference stays valid after
// the call. An unknown name throws, which turns a misspelt kind into a failing test instead of an
// arbitrary keyboard.
const Kind& kind(const std::string& name) {
    static const std::vector<Kind> all = kinds();
    for (const auto& k : all) {
        if (k.name == name) {
            return k;
        }
    }
    throw std::logic_error("no kind " + name);
}

class TextInputKeyboardTest : public ov::test::InputSlotTest {
protected:
    TextInputKeyboardTest() { pf::Locale::setCurrent(pf::Locale("en_US")); }

    // Returns once the keyboard is placed and settled, so callers find the bar in its slot with
    // the focus already taken. Tests that watch the timing of the showing itself build the
    // keyboard by hand and call place() instead.
    std::shared_ptr<OVTextInputKeyboard> showKind(const std::string& name,
                                                  std::optional<std::string> placeholder = "Your answer") {
        const auto& k = kind(name);
        auto keyboard = std::make_shared<OVTextInputKeyboard>(k.type, k.mode, std::move(placeholder));
        placeAndSettle(keyboard);
        return keyboard;
    }
    // Gives null when the main controller has another class. fieldBar and textBar use the result
    // unchecked, so they are for keyboards that already have their screen.
    static std::shared_ptr<OVTextInputKeyboardViewController> screenOf(
        const std::shared_ptr<OVTextInputKeyboard>& keyboard) {
        return std::dynamic_pointer_cast<OVTextInputKeyboardViewController>(keyboard->mainController);
    }
    // Null when the keyboard hosts the growing bar; typeAndSend relies on that null to pick its
    // branch.
    static std::shared_ptr<OVTextFieldInputView> fieldBar(
        const std::shared_ptr<OVTextInputKeyboard>& keyboard) {
        return std::dynamic_pointer_cast<OVTextFieldInputView>(screenOf(keyboard)->textInputView);
    }
    static std::shared_ptr<OVTextInputView> textBar(const std::shared_ptr<OVTextInputKeyboard>& keyboard) {
        return std::dynamic_pointer_cast<OVTextInputView>(screenOf(keyboard)->textInputView);
    }
    // Types `text` into the keyboard's bar and sends it with the bar's send button. The form
    // field trims the first insertion into its empty field, so the one-line bar gets a letter
    // first that is then deleted, which keeps leading spaces.
    void typeAndSend(const std::shared_ptr<OVTextInputKeyboard>& keyboard, const std::string& text) {
        // For " 42 " the field receives "x 42 ", then loses the range that starts at 0 and is 1
        // long, which leaves " 42 " with both spaces.
        if (auto bar = fieldBar(keyboard)) {
            pf::test::type(*bar->textInput, "x" + text);
            pf::test::replace(*bar->textInput, pf::Range{0, 1}, "");
            // A failed ASSERT leaves only this helper, not the calling test. The caller then goes
            // on and stops at its own check on the number of answers.
            ASSERT_EQ(bar->textInput->text(), text);
            pf::test::tapButton(bar->sendButton);
        } else {
            auto growing = textBar(keyboard);
            pf::test::type(*growing->textInput, text);
            pf::test::tapButton(growing->sendButton);
        }
        clock.advance(1);
    }
    // The height from the top of the screen's view to the bottom of the key window.
    pf::CGFloat shownHeight(const std::shared_ptr<OVTextInputKeyboard>& keyboard) const {
        // The frame's origin is in the superview's coordinates, so the conversion to the window
        // has to start from the superview and not from the view itself. With a 52 point bar
        // standing on 216 points of system keyboard the result is 268.
        auto view = keyboard->mainController->view();
        const auto origin = view->superview()->convert(view->frame().origin, window);
        return window->frame().size.height - origin.y;
    }
};

// Runs without the fixture, since typedTextAnswer needs nothing but its three arguments: the text,
// whether it is secured and whether a number is asked for.
TEST(TypedTextAnswer, aTextThatReadsInFullAsAFiniteNumberGoesOutAsANumberOnlyWhenOneIsAskedFor) {
    struct Case {
        std::string typed;
        bool secured;
        std::optional<double> number;  // none: a text
        // For numbers this is the trimmed spelling, not the value printed again: "1e3" has the
        // value 1000 but keeps "1e3", and "0612345678" keeps the leading zero that the value
        // 612345678 loses.
        std::string kept;              // the formatted value or the text
        bool asksNumber = true;
    };
    // Trimming takes spaces, tabs and wide or non-breaking Unicode spaces, but no line breaks: "
    // two lines\nhere\n " loses its outer spaces and keeps both breaks, while "\n5" and "5\n" stay
    // texts because a break is left beside the digit. After trimming, the whole text has to parse,
    // so "12abc" and "3,5" are texts, and "0x1A" is read as hexadecimal, 1 * 16 + 10 = 26. "1e400"
    // is beyond the range of a double, so it is not finite.
    const std::vector<Case> cases = {
        {"  42  ", false, 42, "42"},
        {"3.5", false, 3.5, "3.5"},
        {"3,5", false, std::nullopt, "3,5"},
        {"1e3", false, 1000, "1e3"},
        {"-2.5E-1", false, -0.25, "-2.5E-1"},
        {"0612345678", false, 612345678, "0612345678"},
        {"+33612345678", false, 33612345678.0, "+33612345678"},
        {"06 12 34 56 78", false, std::nullopt, "06 12 34 56 78"},
        {"0x1A", false, 26, "0x1A"},
        {"\t\u00a0\u2003 7 \u3000", false, 7, "7"},
        {"abc123", true, std::nullopt, "abc123"},
        {"   ", true, std::nullopt, ""},
        {"", false, std::nullopt, ""},
        {" two lines\nhere\n ", false, std::nullopt, "two lines\nhere\n"},
        {"\n5", false, std::nullopt, "\n5"},
        {"5\n", false, std::nullopt, "5\n"},
        {"12abc", false, std::nullopt, "12abc"},
        // Values the store cannot keep stay texts.
        {"inf", false, std::nullopt, "inf"},
        {"-Infinity", false, std::nullopt, "-Infinity"},
        {"nan", false, std::nullopt, "nan"},
        {"1e400", false, std::nullopt, "1e400"},
        // A secured entry keeps its mask, digits or not.
        {"1234", true, std::nullopt, "1234"},
        {"1234", true, std::nullopt, "1234", false},
        // A question that asks for no number keeps the text as typed.
        {"0612345678", false, std::nullopt, "0612345678", false},
        {" 42 ", false, std::nullopt, "42", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.typed + "\"");
        const auto answer = ov::typedTextAnswer(c.typed, c.secured, c.asksNumber);
        if (c.number) {
            // The typed accessor gives null when the answer holds the other sort of content, so
            // the ASSERT both checks the choice made and protects the reads after it.
            const auto* number = answer.as<OVMessageContent::Number>();
            ASSERT_NE(number, nullptr);
            EXPECT_DOUBLE_EQ(number->value, *c.number);
            EXPECT_EQ(number->formattedValue, c.kept);
        } else {
            const auto* text = answer.as<OVMessageContent::Text>();
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->text, c.kept);
            EXPECT_EQ(text->secured, c.secured);
        }
    }
}

TEST_F(TextInputKeyboardTest, eachKindHostsItsBarDressedByItsMode) {
    // These entries come from a fresh call, while showKind takes its own from the table in kind().
    // The checks below compare values, so the two sets need not be the same objects.
    for (const auto& k : kinds()) {
        SCOPED_TRACE(k.name);
        auto keyboard = showKind(k.name);
        EXPECT_EQ(keyboard->layoutMode(), OVInputLayoutMode::fixeSizeKeyboard);
        auto screen = screenOf(keyboard);
        ASSERT_NE(screen, nullptr);
        // The local screen hides the fixture's member of the same name, hence the explicit this:
        // the keyboard's screen must be a child of the fixture's.
        EXPECT_EQ(screen->parent(), this->screen);
        std::shared_ptr<pf::UIView> bar;
        // Both input classes share this traits interface, which lets one block of checks below
        // serve the one-line field and the growing text view. The pointer owns nothing; bar keeps
        // the input alive.
        const pf::UITextInputTraitsMixin* traits = nullptr;
        if (k.type.kind() == OVTextFieldType::Kind::textField) {
            auto field = fieldBar(keyboard);
            ASSERT_NE(field, nullptr);
            bar = field;
            traits = field->textInput.get();
            EXPECT_EQ(field->validation, k.type.validationRules());
            EXPECT_EQ(field->textInput->placeholder(), "Your answer");
            EXPECT_EQ(field->textInput->returnKeyType(), pf::UIReturnKeyType::send);
            EXPECT_EQ(screen->textResponder, field->textInput);
        } else {
            auto growing = textBar(keyboard);
            ASSERT_NE(growing, nullptr);
            bar = growing;
            traits = growing->textInput.get();
            EXPECT_EQ(growing->placeholderLabel->text(), "Your answer");
            // The growing bar can carry an attachment button. For a typed answer its area is
            // hidden and no closure is set behind it.
            EXPECT_TRUE(growing->attachmentPlaceholder->isHidden());
            EXPECT_FALSE(growing->leftButtonClosure);
            // Return inserts a line break in the growing bar, so its key must not be labelled as a
            // send key like that of the one-line field.
            EXPECT_EQ(growing->textInput->returnKeyType(), pf::UIReturnKeyType::default_);
            EXPECT_EQ(screen->textResponder, growing->textInput);
        }
        EXPECT_EQ(bar->superview(), screen->safeAreaPlaceholder.lock());
        EXPECT_EQ(traits->keyboardType(), k.mode->keyboardType);
        EXPECT_EQ(traits->autocorrectionType(), k.mode->autocorrectionType);
        EXPECT_EQ(traits->autocapitalizationType(), k.mode->autocapitalizationType);
        EXPECT_EQ(traits->isSecureTextEntry(), k.mode->isSecureTextEntry);
        EXPECT_EQ(traits->textContentType(), k.mode->textContentType);
        EXPECT_EQ(traits->keyboardAppearance(), pf::UIKeyboardAppearance::light);
        EXPECT_TRUE(screen->textResponder->isFirstResponder()) << "the bar has the focus";
        EXPECT_TRUE(pf::SystemKeyboard::shared().isVisible());
        // The separator is for the time when the system keyboard is down; here the keyboard is up,
        // so it must be hidden.
        EXPECT_TRUE(screen->belowSeparator.lock()->isHidden());
    }
}

TEST_F(TextInputKeyboardTest, theHostsDarkThemeOpensTheDarkKeyboard) {
    NKUIDefaultAppearanceManager::shared()->setDarkTheme(true);
    // One name for each sort of bar: "email" brings the one-line field and "text" the growing text
    // view. The theme is switched before either keyboard is built.
    for (const auto* name : {"email", "text"}) {
        SCOPED_TRACE(name);
        auto keyboard = showKind(name);
        const auto& responder = screenOf(keyboard)->textResponder;
        const auto* traits = dynamic_cast<const pf::UITextInputTraitsMixin*>(responder.get());
        ASSERT_NE(traits, nullptr);
        EXPECT_EQ(traits->keyboardAppearance(), pf::UIKeyboardAppearance::dark);
    }
}

TEST_F(TextInputKeyboardTest, sentTextsReachTheAnswerClosureTrimmedAndTyped) {
    struct Case {
        std::string kind;
        std::string typed;
        std::optional<double> number;
        std::string kept;
        bool secured = false;
    };
    // The same digits end differently by kind: " 42 " is the number 42 in the number kind but "42"
    // stays a text in the free text kind, and a password of digits stays a secured text. Three
    // spaces pass the given name's isNotEmpty rule and arrive as an empty text, so the rule sees
    // the text before it is trimmed.
    const std::vector<Case> cases = {
        {"number", " 42 ", 42, "42"},
        {"number", "0612345678", 612345678, "0612345678"},
        {"password", "1234", std::nullopt, "1234", true},
        {"password", "abc1", std::nullopt, "abc1", true},
        {"givenName", "   ", std::nullopt, ""},
        {"phoneNumber", "2015550123", std::nullopt, "2015550123"},
        {"phoneNumber", "+33612345678", std::nullopt, "+33612345678"},
        {"text", "  Hello there\t", std::nullopt, "Hello there"},
        {"text", "42", std::nullopt, "42"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind + " \"" + c.typed + "\"");
        // The fixture's list keeps growing, so it is emptied before each row for the count of one
        // to hold.
        answers.clear();
        auto keyboard = showKind(c.kind);
        typeAndSend(keyboard, c.typed);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].contextCount, 0u);
        EXPECT_FALSE(answers[0].withSendingOption);
        // Once an answer has gone out the slot takes no more touches.
        EXPECT_FALSE(slot->isUserInteractionEnabled());
        if (c.number) {
            const auto* number = answers[0].content.as<OVMessageContent::Number>();
            ASSERT_NE(number, nullptr);
            EXPECT_DOUBLE_EQ(number->value, *c.number);
            EXPECT_EQ(number->formattedValue, c.kept);
        } else {
            const auto* text = answers[0].content.as<OVMessageContent::Text>();
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->text, c.kept);
            EXPECT_EQ(text->secured, c.secured);
        }
    }
}

TEST_F(TextInputKeyboardTest, freeTextKeepsItsLineBreaks) {
    auto keyboard = showKind("text");
    auto bar = textBar(keyboard);
    pf::test::type(*bar->textInput, " first");
    pf::test::pressReturn(*bar->textInput);
    pf::test::type(*bar->textInput, "second");
    pf::test::pressReturn(*bar->textInput);
    pf::test::tapButton(bar->sendButton);
    ASSERT_EQ(answers.size(), 1u);
    const auto* text = answers[0].content.as<OVMessageContent::Text>();
    ASSERT_NE(text, nullptr);
    // The leading space is trimmed, but the break from the last Return survives, because line
    // breaks are not part of what trimming removes.
    EXPECT_EQ(text->text, "first\nsecond\n");
}

TEST_F(TextInputKeyboardTest, theValidatedBarRefusesUntilEveryRulePasses) {
    auto keyboard = showKind("email");
    auto bar = fieldBar(keyboard);
    // Sent while still empty: both e-mail rules fail, and the message shown is that of the rule
    // listed first.
    pf::test::tapButton(bar->sendButton);
    clock.advance(1);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(bar->errorLabel->text(), DORavuZuzodadLocalizedString("nfb.validation.emailIsNotValide"))
        << "the e-mail complaint comes first, even for an empty field";
    pf::test::type(*bar->textInput, "someone@example.com");
    pf::test::tapButton(bar->sendButton);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].content.as<OVMessageContent::Text>()->text, "someone@example.com");
}

TEST_F(TextInputKeyboardTest, theInputHeightIsAnnouncedAfterTheSlideInAndEachKeyboardWillShow) {
    auto keyboard =
        std::make_shared<OVTextInputKeyboard>(kind("givenName").type, kind("givenName").mode, std::nullopt);
    // Uses place() without settling, so that the announcements can be counted one turn at a time.
    place(keyboard);
    EXPECT_TRUE(heights.empty());
    clock.advance(0);  // the focus, then the will-show's announcement one turn later
    clock.advance(0);
    window->layoutIfNeeded();
    ASSERT_EQ(heights.size(), 1u) << "one turn after the system keyboard's will-show";
    clock.advance(0.05);
    ASSERT_EQ(heights.size(), 2u) << "the slot's announcement 0.05 s after the slide in";
    clock.advance(1);
    window->layoutIfNeeded();
    const auto shown = shownHeight(keyboard);
    // The earlier announcements may come while things still move; the last one has to match the
    // settled layout.
    EXPECT_DOUBLE_EQ(heights.back(), shown);
    EXPECT_GT(shown, pf::SystemKeyboard::shared().frame().size.height) << "the slot rides on the keyboard";

    // The keyboard going down and up again: the separator follows, each will-show announces.
    auto screen = screenOf(keyboard);
    // Emptied so that the counts below cover only the keyboard's way down and back up.
    heights.clear();
    ASSERT_TRUE(screen->textResponder->resignFirstResponder());
    EXPECT_FALSE(screen->belowSeparator.lock()->isHidden());
    clock.advance(1);
    EXPECT_TRUE(heights.empty()) << "hiding announces nothing";
    ASSERT_TRUE(screen->textResponder->becomeFirstResponder());
    EXPECT_TRUE(screen->belowSeparator.lock()->isHidden());
    EXPECT_TRUE(heights.empty()) << "not inside the notification";
    clock.advance(0);
    EXPECT_EQ(heights.size(), 1u);
}

TEST_F(TextInputKeyboardTest, barHeightChangesAreAnnounced) {
    // The one-line bar's error row.
    auto keyboard = showKind("givenName");
    heights.clear();
    // An empty given name breaks its isNotEmpty rule, so the tap opens the error row instead of
    // answering, and that one change of height must give one announcement.
    pf::test::tapButton(fieldBar(keyboard)->sendButton);
    clock.advance(1);
    window->layoutIfNeeded();
    ASSERT_EQ(heights.size(), 1u);

    // The growing bar's new lines.
    auto growing = showKind("text");
    heights.clear();
    auto bar = textBar(growing);
    for (int i = 0; i < 3; ++i) {
        pf::test::pressReturn(*bar->textInput);
        // The layout has to run before the clock moves on: the bar compares its height a short
        // time after the edit, and growth that had not been laid out by then would go unannounced.
        window->layoutIfNeeded();
        clock.advance(1);
        window->layoutIfNeeded();
    }
    EXPECT_EQ(heights.size(), 3u);
    EXPECT_LT(heights[0], heights[2]);
}

TEST_F(TextInputKeyboardTest, hidingSlidesTheScreenOutAndReleasingTheKeyboardEndsItsObservations) {
    auto keyboard = showKind("givenName");
    // A weak pointer, so that the test can see the screen destroyed without keeping it alive
    // itself.
    std::weak_ptr<pf::UIViewController> screen = keyboard->mainController;
    auto view = keyboard->mainController->view();
    keyboard->hide();
    // The screen leaves its parent at once, while its view stays in the tree until the slide out
    // has ended, which is why the superview is checked only after the clock has moved.
    EXPECT_EQ(keyboard->mainController->parent(), nullptr);
    EXPECT_EQ(keyboard->mainController, screen.lock()) << "the keyboard keeps its screen";
    clock.advance(1);
    EXPECT_EQ(view->superview(), nullptr);

    // The fixture and this test each hold the keyboard, so both references must go before the
    // screen can be destroyed. The view is still held here, so the expiry also shows that a view
    // does not keep its controller alive.
    currentKeyboard = nullptr;
    keyboard = nullptr;
    EXPECT_TRUE(screen.expired());
    heights.clear();
    // If an observation had outlived the keyboard, this notification would add a height to the
    // emptied list.
    pf::NotificationCenter::defaultCenter()->post(pf::kUIKeyboardWillShowNotification);
    clock.advance(1);
    EXPECT_TRUE(heights.empty());
}

TEST_F(TextInputKeyboardTest, aSendFromAScreenLeftBehindStillAnswersOnce) {
    auto keyboard = showKind("familyName");
    auto bar = fieldBar(keyboard);
    // Takes the keyboard out of the slot while the local pointer keeps its bar usable. The answer
    // must still arrive, and the second tap must not add another.
    place(nullptr);
    clock.advance(1);
    pf::test::type(*bar->textInput, "Durand");
    pf::test::tapButton(bar->sendButton);
    pf::test::tapButton(bar->sendButton);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].content.as<OVMessageContent::Text>()->text, "Durand");
}

TEST_F(TextInputKeyboardTest, showingWithoutASlotOrAKindIsAProgrammingError) {
    auto keyboard = std::make_shared<OVTextInputKeyboard>(kind("text").type, kind("text").mode, std::nullopt);
    // The input view must be set before show() or hide(); without it both throw. Having a slot is
    // not enough either: a keyboard built without a type and mode throws on show().
    EXPECT_THROW(keyboard->show(screen, answerClosure()), std::exception);
    EXPECT_THROW(keyboard->hide(), std::exception);
    auto empty = std::make_shared<OVTextInputKeyboard>();
    empty->setInputView(slot);
    EXPECT_THROW(empty->show(screen, answerClosure()), std::exception);
}

TEST_F(TextInputKeyboardTest, theScreenSitsOnTheSystemKeyboardWithItsSeparatorHidden) {
    auto keyboard = showKind("givenName");
    // Frames are relative to the parent. The 52 points of the bar are the 44 point background with
    // 4 above and 4 below it. The separator lies along the bottom edge, 51.5 + 0.5 = 52, and is
    // hidden, as is the error row that would start at 52.
    EXPECT_EQ(pf::ViewTreeDump::dump(*slot),
              "OVPlaceHolderInputView (0 399 375 52)\n"
              "  UIView (0 0 375 52)\n"
              "    UIView (0 0 375 52)\n"
              "      UIView (0 0 375 52)\n"
              "        OVTextFieldInputView (0 0 375 52)\n"
              "          UIStackView (0 0 375 52)\n"
              "            UIView (0 0 375 52)\n"
              "              UIImageView (8 4 359 44)\n"
              "              NFBTextField (20 8 295 36)\n"
              "              UIButton (323 8 36 36)\n"
              "                UIImageView (6 6 24 24)\n"
              "            UIView (0 52 320 24) hidden alpha=0\n"
              "              UILabel (16 4 288 16)\n"
              "      UIView (0 51.5 375 0.5) hidden\n");
    ASSERT_FALSE(heights.empty());
    EXPECT_DOUBLE_EQ(heights.back(), 52 + 216) << "the bar and the system keys below it";
}

TEST_F(TextInputKeyboardTest, theHeightIsAnnouncedByTheTypedTextScreenAsSender) {
    auto keyboard = showKind("email");
    // Adds an announcement caused by the system keyboard to those made while showing, so that both
    // sources are checked for the same sender.
    pf::NotificationCenter::defaultCenter()->post(pf::kUIKeyboardWillShowNotification);
    clock.advance(1);
    ASSERT_FALSE(heightSenders.empty());
    // The senders are compared as bare identities and never dereferenced.
    for (const auto* sender : heightSenders) {
        EXPECT_EQ(sender, pf::senderIdentity(keyboard->mainController.get()));
    }
}

}  // namespace
