/*
 * Drives the typed-text answer bar through simulated taps, keys and autofill on a virtual clock,
 * then tests the validation rules without a bar. A send attempt, by button or return key, runs the
 * rules in order: the first failure puts its complaint in the error row, while a pass hands the
 * text to the closure and disables the button. Typing is checked against the rules only after a
 * first attempt. When the row appears or goes, it fades over 0.3 s and a size notice follows 0.01
 * s later, so tests must advance the clock before counting notices.
 */
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "Merrow/chatinputs/OVTextFieldInputView.hpp"
#include "Merrow/chatinputs/ValidationConditionCheck.hpp"
#include "Merrow/chatinputs/tests/ChatThemeFixture.hpp"
#include "platform/runtime/Locale.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/testkit/ui/TextInputDriver.hpp"
#include "platform/ui/core/AnimationRecorder.hpp"
#include "platform/ui/core/UIWindow.hpp"
#include "platform/ui/core/ViewTreeDump.hpp"
#include "platform/values/Date.hpp"

namespace {

using Condition = OVValidationCondition;

// The text is looked up on the first call and then kept, so no localized string is needed while
// the program's static objects are being set up.
const std::string& emptyMessage() {
    static const std::string text = DORavuZuzodadLocalizedString("nfb.validation.isEmpty");
    return text;
}
const std::string& emailMessage() {
    static const std::string text = DORavuZuzodadLocalizedString("nfb.validation.emailIsNotValide");
    return text;
}
const std::string& phoneMessage() {
    static const std::string text = DORavuZuzodadLocalizedString("nfb.validation.phoneIsNotValide");
    return text;
}

// A window 320 points wide whose bottom holds the bar, as the typed-text screen places it; the
// field is the first responder.
class TextFieldInputViewTest : public pf::test::VirtualClockTest {
protected:
    // Has to be in place before show() builds a bar, because the factory throws without a theme.
    // Installing it anew for each test also undoes the test below that strips the shared
    // appearance.
    std::shared_ptr<OVAppearance> theme = ov::test::installTheme();
    std::shared_ptr<pf::UIWindow> window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, 320, 480});
    std::shared_ptr<OVTextFieldInputView> bar;
    std::vector<std::string> sent;
    int sizeChanges = 0;

    TextFieldInputViewTest() {
        pf::Locale::setCurrent(pf::Locale("en_US"));
        window->makeKeyAndVisible();
    }

    // May be called several times in one test: the old bar leaves the window and the records of
    // sends and size notices start again from zero.
    void show(std::vector<Condition> rules, std::optional<std::string> placeholder = "Your answer") {
        if (bar) {
            bar->removeFromSuperview();
        }
        sent.clear();
        sizeChanges = 0;
        bar = OVTextFieldInputView::view(std::move(placeholder), std::move(rules),
                                         [this](const std::string& text) { sent.push_back(text); });
        bar->sizeDidChangeClosure = [this] { ++sizeChanges; };
        // Otherwise the constraints derived from the bar's frame would compete with the ones added
        // below.
        bar->setTranslatesAutoresizingMaskIntoConstraints(false);
        window->addSubview(bar);
        // Three edges are pinned but neither top nor height, so the content decides the height and
        // the bar grows upwards when the error row opens.
        window->addConstraints({bar->leadingAnchor().constraint(window->leadingAnchor()),
                                window->trailingAnchor().constraint(bar->trailingAnchor()),
                                window->bottomAnchor().constraint(bar->bottomAnchor())});
        window->layoutIfNeeded();
        EXPECT_TRUE(bar->textInput->becomeFirstResponder());
        // Drains work left by the setup, so later clock steps measure just what the test itself
        // starts.
        clock.runAll();
    }

    // True means that the button took the tap, not that the text was accepted: a refused text
    // gives true as well.
    bool send() { return pf::test::tapButton(bar->sendButton); }
    void retype(const std::string& text) {
        pf::test::backspace(*bar->textInput, static_cast<int>(bar->textInput->text().size()));
        pf::test::type(*bar->textInput, text);
    }
    // Both properties matter because a resting row is hidden and transparent. Alpha reads as its
    // final value as soon as the fade starts, so this can be asked right after a send, without
    // running the clock.
    bool errorShown() const {
        return !bar->errorLabelContainer->isHidden() && bar->errorLabelContainer->alpha() == 1.0;
    }
    pf::CGFloat barHeight() {
        window->layoutIfNeeded();
        return bar->frame().size.height;
    }
    const pf::AnimationRecord* lastRowFade() const {
        return pf::AnimationRecorder::shared().lastTouching(bar->errorLabelContainer, "alpha");
    }
};

TEST_F(TextFieldInputViewTest, theFactoryGivesAnEmptyBarDressedByTheTheme) {
    show({Condition::isNotEmpty()});
    EXPECT_EQ(bar->textInput->placeholder(), "Your answer");
    EXPECT_EQ(bar->textInput->text(), "");
    EXPECT_FALSE(bar->textInput->goToNextFieldAfterAutocomplete);
    EXPECT_EQ(bar->textInput->delegate(), bar);
    EXPECT_EQ(bar->textInput->ownTintColor(), theme->mainTintColor);
    EXPECT_EQ(bar->sendButton->imageView()->ownTintColor(), theme->mainTintColor);
    EXPECT_EQ(bar->sendButton->image(pf::UIControlState::normal), theme->inputAppearance->sendIcon);
    EXPECT_EQ(bar->inputContainer->image(), theme->inputAppearance->inputTextContainer);
    EXPECT_TRUE(bar->sendButton->isEnabled());
    EXPECT_FALSE(bar->checkHasBeenDoneAtLeastOnce);
    EXPECT_FALSE(bar->errorVisible());
    EXPECT_EQ(bar->errorLabelContainer->alpha(), 0.0);
    EXPECT_EQ(bar->validation, (std::vector<Condition>{Condition::isNotEmpty()}));
    // The bar sits at 480 - 52 = 428. The error row starts at y 52, just past the bar's own
    // height, because a hidden view takes no room in a stack. Its 24 points are the label's 16
    // with 4 above and below.
    EXPECT_EQ(pf::ViewTreeDump::dump(*bar),
              "OVTextFieldInputView (0 428 320 52)\n"
              "  UIStackView (0 0 320 52)\n"
              "    UIView (0 0 320 52)\n"
              "      UIImageView (8 4 304 44)\n"
              "      NFBTextField (20 8 240 36)\n"
              "      UIButton (268 8 36 36)\n"
              "        UIImageView (6 6 24 24)\n"
              "    UIView (0 52 320 24) hidden alpha=0\n"
              "      UILabel (16 4 288 16)\n");

    show({}, std::nullopt);
    EXPECT_FALSE(bar->textInput->placeholder());
}

TEST_F(TextFieldInputViewTest, typingBeforeTheFirstSendNeverShowsAComplaint) {
    show({Condition::isEmail(), Condition::isNotEmpty()});
    pf::test::type(*bar->textInput, "not an address");
    // Fourteen deletions empty the field again. Empty text and the later "x" would both fail the
    // e-mail rule, so the silence comes from the missing send attempt, not from passing text.
    pf::test::backspace(*bar->textInput, 14);
    pf::test::type(*bar->textInput, "x");
    clock.runAll();
    EXPECT_FALSE(bar->errorVisible());
    EXPECT_EQ(sizeChanges, 0);
    EXPECT_EQ(lastRowFade(), nullptr) << "no animation before the first send attempt";
}

TEST_F(TextFieldInputViewTest, aRefusedSendFadesTheComplaintInThenTypingFadesItOut) {
    show({Condition::isNotEmpty()});
    const auto shortHeight = barHeight();
    EXPECT_TRUE(send());
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(bar->checkHasBeenDoneAtLeastOnce);
    EXPECT_TRUE(errorShown());
    EXPECT_EQ(bar->errorLabel->text(), emptyMessage());
    EXPECT_NE(emptyMessage(), "nfb.validation.isEmpty") << "the library's text, not its key";
    EXPECT_TRUE(bar->sendButton->isEnabled());
    const auto* fadeIn = lastRowFade();
    ASSERT_NE(fadeIn, nullptr);
    EXPECT_DOUBLE_EQ(fadeIn->duration, 0.3);
    EXPECT_EQ(fadeIn->options, 0u);
    // The cast to void gives the address of the complete object, whichever base class the pointer
    // is typed as, so the lookup identifies the view itself.
    const auto change = fadeIn->change(dynamic_cast<const void*>(bar->errorLabelContainer.get()), "alpha");
    ASSERT_TRUE(change);
    EXPECT_EQ(std::get<double>(change->from), 0.0);
    EXPECT_EQ(std::get<double>(change->to), 1.0);
    EXPECT_GT(barHeight(), shortHeight) << "the error row adds its height";

    EXPECT_EQ(sizeChanges, 0) << "the notice waits 0.01 s";
    clock.advance(0.009);
    EXPECT_EQ(sizeChanges, 0);
    clock.advance(0.001);
    EXPECT_EQ(sizeChanges, 1);
    clock.runAll();
    EXPECT_EQ(sizeChanges, 1);

    // The earlier attempt switched on checking while typing. "a" satisfies the rule, so this one
    // key hides the row without another send.
    pf::test::type(*bar->textInput, "a");
    EXPECT_FALSE(bar->errorVisible());
    EXPECT_EQ(bar->errorLabelContainer->alpha(), 0.0);
    const auto* fadeOut = lastRowFade();
    ASSERT_NE(fadeOut, nullptr);
    EXPECT_NE(fadeOut, fadeIn);
    EXPECT_DOUBLE_EQ(fadeOut->duration, 0.3);
    EXPECT_EQ(bar->errorLabel->text(), emptyMessage()) << "the hidden label keeps its text";
    clock.runAll();
    EXPECT_EQ(sizeChanges, 2);
    EXPECT_DOUBLE_EQ(barHeight(), shortHeight);

    pf::test::type(*bar->textInput, "b");
    clock.runAll();
    EXPECT_EQ(sizeChanges, 2) << "no notice while the row stays hidden";

    EXPECT_TRUE(send());
    EXPECT_EQ(sent, (std::vector<std::string>{"ab"}));
    EXPECT_FALSE(bar->sendButton->isEnabled());
    EXPECT_EQ(bar->textInput->text(), "ab");
}

TEST_F(TextFieldInputViewTest, eachTextModeReportsItsFirstFailingRule) {
    struct Case {
        const char* mode;
        std::vector<Condition> rules;
        const char* text;
        std::optional<std::string> complaint;
    };
    // The order of the rules picks the complaint. Empty text fails both e-mail rules, and isEmail
    // comes first, so the address complaint wins; in the phone list isNotEmpty comes first, so
    // empty text is reported as empty.
    const std::vector<Condition> email = {Condition::isEmail(), Condition::isNotEmpty()};
    const std::vector<Condition> phone = {Condition::isNotEmpty(), Condition::isPhone()};
    const std::vector<Condition> name = {Condition::isNotEmpty()};
    const Case cases[] = {
        {"email", email, "", emailMessage()},
        {"email", email, "someone", emailMessage()},
        {"email", email, "someone@example.com ", emailMessage()},
        {"email", email, "someone@example.com", std::nullopt},
        {"phone", phone, "", emptyMessage()},
        {"phone", phone, "abc", phoneMessage()},
        {"phone", phone, "(201) 555-0123", std::nullopt},
        {"phone", phone, "+33612345678", std::nullopt},
        {"name", name, "", emptyMessage()},
        {"name", name, "   ", std::nullopt},
        {"name", name, "Ana", std::nullopt},
        {"custom", {Condition::isNotEmpty("Tell us something")}, "", std::string("Tell us something")},
        {"custom",
         {Condition::isPhone("Not a number we can call")},
         "12",
         std::string("Not a number we can call")},
        {"no rules", {}, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " \"" + c.text + "\"");
        show(c.rules);
        // Set from code: the form field trims what is typed into it when empty.
        bar->textInput->setText(std::string(c.text));
        // Asking for the complaint gives the same answer the send below acts on, before any
        // attempt has been made.
        EXPECT_EQ(bar->errorMessage(), c.complaint);
        send();
        if (c.complaint) {
            EXPECT_TRUE(sent.empty());
            EXPECT_TRUE(errorShown());
            EXPECT_EQ(bar->errorLabel->text(), *c.complaint);
            EXPECT_TRUE(bar->sendButton->isEnabled());
        } else {
            EXPECT_EQ(sent, (std::vector<std::string>{c.text})) << "sent as typed";
            EXPECT_FALSE(bar->errorVisible());
            EXPECT_FALSE(bar->sendButton->isEnabled());
        }
    }
}

TEST_F(TextFieldInputViewTest, aComplaintThatChangesWhileShownIsReplacedInPlace) {
    show({Condition::isNotEmpty(), Condition::isPhone()});
    send();
    clock.runAll();
    ASSERT_EQ(sizeChanges, 1);
    const auto animations = pf::AnimationRecorder::shared().records().size();
    // "abc" passes isNotEmpty but fails isPhone, so the complaint changes while the row stays
    // open. Deleting the three letters brings the first one back.
    pf::test::type(*bar->textInput, "abc");
    EXPECT_TRUE(errorShown());
    EXPECT_EQ(bar->errorLabel->text(), phoneMessage());
    pf::test::backspace(*bar->textInput, 3);
    EXPECT_EQ(bar->errorLabel->text(), emptyMessage());
    clock.runAll();
    EXPECT_EQ(pf::AnimationRecorder::shared().records().size(), animations) << "no animation";
    EXPECT_EQ(sizeChanges, 1) << "no size notice";
}

TEST_F(TextFieldInputViewTest, theReturnKeySendsLikeTheButtonAndTheBarAnswersOnce) {
    show({Condition::isNotEmpty()});
    pf::test::pressReturn(*bar->textInput);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(errorShown());
    pf::test::type(*bar->textInput, "first");
    pf::test::pressReturn(*bar->textInput);
    EXPECT_EQ(sent, (std::vector<std::string>{"first"}));
    EXPECT_FALSE(bar->sendButton->isEnabled());
    send();
    EXPECT_EQ(sent.size(), 1u) << "the disabled button takes no tap";
    pf::test::pressReturn(*bar->textInput);
    pf::test::type(*bar->textInput, " again");
    pf::test::pressReturn(*bar->textInput);
    EXPECT_EQ(sent, (std::vector<std::string>{"first"})) << "the return key sends no second answer";
    // Asks the delegate method directly: it answers with an explicit false, not with an empty
    // optional, even after the one answer has gone out.
    EXPECT_EQ(bar->textFieldShouldReturn(*bar->textInput), std::optional<bool>(false));
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(TextFieldInputViewTest, withoutRulesAnyTextIsSentTheEmptyTextIncluded) {
    show({});
    // show({}) leaves an empty list; this removes the list altogether, and a send must cope with
    // its absence.
    bar->validation.reset();
    EXPECT_TRUE(send());
    EXPECT_EQ(sent, (std::vector<std::string>{""}));
    EXPECT_FALSE(bar->errorVisible());
}

TEST_F(TextFieldInputViewTest, anAutofillIntoTheEmptyFieldNeverSendsByItself) {
    show({Condition::isEmail(), Condition::isNotEmpty()});
    bar->textInput->setTextContentType("emailAddress");
    // The address passes both rules, so a send triggered by the autofill would not be refused and
    // would show up in sent.
    pf::test::autofill(*bar->textInput, "someone@example.com");
    clock.runAll();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(bar->textInput->text(), "someone@example.com");
}

TEST_F(TextFieldInputViewTest, theSizeNoticeOfAGoneBarDoesNothing) {
    show({Condition::isNotEmpty()});
    send();
    // The refused send has left a size notice pending. Once the window and the fixture let go, the
    // bar must be gone before the clock runs, which shows that the pending notice does not keep it
    // alive.
    std::weak_ptr<OVTextFieldInputView> weakBar = bar;
    bar->removeFromSuperview();
    bar.reset();
    EXPECT_TRUE(weakBar.expired());
    clock.runAll();
    EXPECT_EQ(sizeChanges, 0);
}

TEST_F(TextFieldInputViewTest, aMissingNibOrThemeIsAProgrammingError) {
    EXPECT_THROW(OVTextFieldInputView::view(std::nullopt, "NoSuchNib", {}, nullptr), std::exception);
    // The order matters: this line writes through the shared appearance, so the appearance itself
    // can be removed only afterwards. The nib case comes first, while the theme is still whole, so
    // that the missing nib alone causes its failure.
    OVAppearanceManager::shared()->appearance->inputAppearance = nullptr;
    EXPECT_THROW(OVTextFieldInputView::view(std::nullopt, {}, nullptr), std::exception);
    OVAppearanceManager::shared()->appearance = nullptr;
    EXPECT_THROW(OVTextFieldInputView::view(std::nullopt, {}, nullptr), std::exception);
}

class ValidationConditionTest : public pf::test::VirtualClockTest {};

TEST_F(ValidationConditionTest, eachRuleTestsTheValueAsItIs) {
    struct Case {
        const char* what;
        Condition rule;
        std::any value;
        bool passes;
    };
    // The type held by the std::any decides as much as the value. 0.0 is a double and counts as
    // not empty, while 3 is an int and does not. Values that are not text fail the e-mail rule but
    // pass the phone rule, which turns down only text such as the empty string.
    const Case cases[] = {
        {"number, not empty", Condition::isNotEmpty(), 0.0, true},
        {"date, not empty", Condition::isNotEmpty(), pf::Date(0), true},
        {"no value, not empty", Condition::isNotEmpty(), std::any(), false},
        {"int, not empty", Condition::isNotEmpty(), 3, false},
        {"empty text, not empty", Condition::isNotEmpty(), std::string(), false},
        {"spaces, not empty", Condition::isNotEmpty(), std::string("  "), true},
        {"number, e-mail", Condition::isEmail(), 1.0, false},
        {"no value, e-mail", Condition::isEmail(), std::any(), false},
        {"address, e-mail", Condition::isEmail(), std::string("a.b@example.org"), true},
        {"number, phone", Condition::isPhone(), 1.0, true},
        {"no value, phone", Condition::isPhone(), std::any(), true},
        {"empty text, phone", Condition::isPhone(), std::string(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // isValide returns the complaint, so an empty optional means that the rule passed.
        EXPECT_EQ(!ov::isValide(c.rule, c.value).has_value(), c.passes);
    }
    EXPECT_EQ(ov::isValide(Condition::isEmail("Bad"), 1.0), std::optional<std::string>("Bad"));
    EXPECT_EQ(ov::isValide(Condition::isPhone(), std::string("x")), phoneMessage());
}

}  // namespace
