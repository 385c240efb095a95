/*
 * Drives a text field that offers suggestions through focus, typing, taps and clock turns, and
 * checks what it asks its handler, what its bar holds and whether the keyboard shows that bar. The
 * field comes from an interface file and sits in a key window; a virtual clock decides when
 * postponed work happens. A test installs a handler, causes a refresh, then reads the questions
 * from the log and the suggestions from the bar's stack. The bar's contents and the keyboard's
 * accessory view are read separately because they can differ.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DORavuZuzodad/suggest/NFBPredictableTextField.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/TextInputDriver.hpp"
#include "platform/testkit/ui/TouchDriver.hpp"
#include "platform/ui/core/SystemKeyboard.hpp"
#include "platform/ui/core/UIApplication.hpp"
#include "platform/ui/core/UIScreen.hpp"
#include "platform/ui/core/UIWindow.hpp"
#include "platform/ui/lists/UINib.hpp"

namespace {

using PredictableTextFieldLook = NFBPredictableTextFieldAppearence;
using PredictableTextFieldPredictions = NFBPredictableTextField::Predictions;

// Each payload is derived from its string, so "Pau" carries "Pau-payload" and a test can tell that
// both arrived together.
PredictableTextFieldPredictions predictions(std::initializer_list<std::string> strings) {
    PredictableTextFieldPredictions list;
    for (const auto& s : strings) {
        list.push_back(std::make_shared<NFBPrediction>(s, s + "-payload"));
    }
    return list;
}

class PredictableTextFieldTest : public pf::test::VirtualClockTest {
protected:
    // The members below are initialised before this body runs, so the field has already been
    // loaded and awoken when it joins the window.
    PredictableTextFieldTest() {
        pf::Bundle::setMain(pf::Bundle::inMemory("Host", "com.example.host"));
        pf::UIApplication::shared().setDelegateWindow(window);
        window->makeKeyAndVisible();
        window->addSubview(field);
        field->setFrame({0, 100, 300, 44});
    }

    // A field as an interface file makes it: built, then awoken.
    static std::shared_ptr<NFBPredictableTextField> fieldFromFile() {
        pf::UINib nib("Field", [](const std::shared_ptr<pf::UIResponder>&) {
            return std::vector<std::shared_ptr<pf::UIView>>{NFBPredictableTextField::make()};
        });
        return std::dynamic_pointer_cast<NFBPredictableTextField>(nib.instantiate().front());
    }

    // The handler answers `answer` and records each text it is asked about.
    void answer(PredictableTextFieldPredictions list) {
        // The list is copied into the handler, so every question gets the same answer whatever the
        // text. The handler also holds this, and so must not be called after the fixture is gone.
        field->predictions([this, list](const std::string& text, NFBPredictableTextField&) {
            asked.push_back(text);
            return list;
        });
    }

    // Null when the keyboard shows no accessory view, and also when it shows one of another type,
    // because the cast then fails.
    std::shared_ptr<NFBPredictableAccessoryView> shownBar() {
        return std::dynamic_pointer_cast<NFBPredictableAccessoryView>(
            pf::SystemKeyboard::shared().shownAccessoryView());
    }

    // Reads the field's own bar rather than the keyboard's, so suggestions are found even while
    // the bar is not installed. A field without a bar gives an empty list.
    std::vector<std::shared_ptr<NFBPredictionView>> shownViews() {
        std::vector<std::shared_ptr<NFBPredictionView>> views;
        if (auto bar = field->predictableAccessoryView()) {
            for (const auto& view : bar->stackView.lock()->arrangedSubviews()) {
                views.push_back(std::dynamic_pointer_cast<NFBPredictionView>(view));
            }
        }
        return views;
    }

    std::vector<std::string> shownTexts() {
        std::vector<std::string> texts;
        for (const auto& view : shownViews()) {
            texts.push_back(view->textLabel.lock()->text().value_or("<none>"));
        }
        return texts;
    }

    std::shared_ptr<pf::UIWindow> window = pf::UIView::make<pf::UIWindow>(pf::UIScreen::main().bounds());
    std::shared_ptr<NFBPredictableTextField> field = fieldFromFile();
    std::vector<std::string> asked;
};

// Awaking leaves the refresh pending: setting the handler asks nothing, and the bar becomes the
// input accessory view once the clock has run. The handler is installed in between, so the late
// refresh finds it and asks about the empty text.
TEST_F(PredictableTextFieldTest, awakingLoadsTheBarTurnsAutocorrectionOffAndRefreshesOnALaterTurn) {
    ASSERT_TRUE(field->predictableAccessoryView());
    EXPECT_EQ(field->autocorrectionType(), pf::UITextAutocorrectionType::no);
    EXPECT_FALSE(field->inputAccessoryView());
    answer(predictions({"Paris", "Lyon"}));
    EXPECT_TRUE(asked.empty());
    clock.runUntilIdle();
    EXPECT_EQ(asked, (std::vector<std::string>{""}));
    EXPECT_EQ(field->inputAccessoryView(), field->predictableAccessoryView());
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"Paris", "Lyon"}));
}

TEST_F(PredictableTextFieldTest, suggestionsShowAboveTheKeyboardAsTheUserTypes) {
    field->predictions([](const std::string& text, NFBPredictableTextField&) {
        PredictableTextFieldPredictions list;
        for (const std::string city : {"Paris", "Pau", "Perpignan", "Lyon", "Pessac"}) {
            // Searching backwards from position 0 can match at the start alone, so this is a
            // prefix test.
            if (city.rfind(text, 0) == 0) {
                list.push_back(std::make_shared<NFBPrediction>(city));
            }
        }
        return list;
    });
    field->setPredictionAppearence(PredictableTextFieldLook::keyStyle);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(shownBar(), field->predictableAccessoryView());
    // All five cities match the empty text, but the row stops at three, so Lyon and Pessac are
    // dropped.
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"Paris", "Pau", "Perpignan"}));
    EXPECT_EQ(field->predictableAccessoryView()->stackView.lock()->spacing(), 6.0);

    pf::test::type(*field, "Pa");
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"Paris", "Pau"}));
    pf::test::type(*field, "x");
    // Nothing matches: the typed text is the only suggestion.
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"Pax"}));
    EXPECT_EQ(shownBar(), field->predictableAccessoryView());
}

// An empty answer has two outcomes. With "ab" typed, the text itself becomes the one suggestion;
// with no text there is nothing to offer and the bar leaves the keyboard. Two backspaces lead from
// the first state to the second.
TEST_F(PredictableTextFieldTest, anEmptyListWithEmptyTextRemovesTheBar) {
    answer({});
    field->setPredictionAppearence(PredictableTextFieldLook::extensionStyle);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_FALSE(shownBar());
    pf::test::type(*field, "ab");
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"ab"}));
    EXPECT_EQ(shownBar(), field->predictableAccessoryView());
    EXPECT_EQ(field->predictableAccessoryView()->stackView.lock()->spacing(), 0.0);
    pf::test::backspace(*field, 2);
    EXPECT_FALSE(shownBar());
    EXPECT_TRUE(shownTexts().empty());
}

TEST_F(PredictableTextFieldTest, choosingWithoutHandlerWritesTheSuggestionWithoutAnotherRefresh) {
    answer(predictions({"Paris"}));
    field->setPredictionAppearence(PredictableTextFieldLook::extensionStyle);
    ASSERT_TRUE(field->becomeFirstResponder());
    pf::test::type(*field, "P");
    // Taken after typing, so any later growth would come from the tap: writing "Paris" into the
    // field must not start a refresh of its own.
    const auto askedBefore = asked.size();
    field->predictableAccessoryView()->layoutIfNeeded();
    auto views = shownViews();
    ASSERT_EQ(views.size(), 1u);
    pf::test::tap(views[0]);
    EXPECT_EQ(field->text(), "Paris");
    EXPECT_EQ(asked.size(), askedBefore);
}

TEST_F(PredictableTextFieldTest, choosingWithAHandlerHandsItTheSuggestionAndLeavesTheText) {
    answer(predictions({"Paris", "Pau"}));
    std::vector<std::string> chosen;
    field->onSelect([&](const std::shared_ptr<NFBPrediction>& p, NFBPredictableTextField& f) {
        chosen.push_back(*p->string + "/" + std::any_cast<std::string>(p->context));
        EXPECT_EQ(&f, field.get());
    });
    field->setPredictionAppearence(PredictableTextFieldLook::keyStyle);
    ASSERT_TRUE(field->becomeFirstResponder());
    pf::test::type(*field, "P");
    field->predictableAccessoryView()->layoutIfNeeded();
    auto views = shownViews();
    ASSERT_EQ(views.size(), 2u);
    pf::test::tap(views[1]);
    EXPECT_EQ(chosen, (std::vector<std::string>{"Pau/Pau-payload"}));
    EXPECT_EQ(field->text(), "P");
}

// Hiding affects installation, not the refresh: the stack still receives "a" while the keyboard
// has no bar. Two questions about the empty text come before the typing, then one about "x".
// Turning display back on installs the bar at once, with no typing or clock turn between.
TEST_F(PredictableTextFieldTest, hiddenPredictionsStillAskTheHandlerButNeverInstallTheBar) {
    answer(predictions({"a"}));
    field->setDisplayPredictions(false);
    field->setPredictionAppearence(PredictableTextFieldLook::extensionStyle);
    ASSERT_TRUE(field->becomeFirstResponder());
    pf::test::type(*field, "x");
    EXPECT_EQ(asked, (std::vector<std::string>{"", "", "x"}));
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"a"}));
    EXPECT_FALSE(shownBar());
    field->setDisplayPredictions(true);
    EXPECT_EQ(field->inputAccessoryView(), field->predictableAccessoryView());
}

TEST_F(PredictableTextFieldTest, withoutHandlerNoBarIsEverInstalled) {
    ASSERT_TRUE(field->becomeFirstResponder());
    pf::test::type(*field, "abc");
    clock.runUntilIdle();
    EXPECT_FALSE(shownBar());
    EXPECT_FALSE(field->inputAccessoryView());
}

// No clock run is needed: each assignment asks during the call, so two equal ones give two
// questions. Changing the look also resets the spacing, here from 10 to 0.
TEST_F(PredictableTextFieldTest, assigningTheLookRefreshesEvenWithTheSameText) {
    answer(predictions({"a"}));
    field->setPredictionAppearence(PredictableTextFieldLook::keyStyle);
    field->setPredictionAppearence(PredictableTextFieldLook::keyStyle);
    EXPECT_EQ(asked.size(), 2u);
    field->predictableAccessoryView()->setSpacing(10);
    field->setPredictionAppearence(PredictableTextFieldLook::extensionStyle);
    EXPECT_EQ(field->predictableAccessoryView()->stackView.lock()->spacing(), 0.0);
}

TEST_F(PredictableTextFieldTest, anotherFieldsChangesDoNotRefreshThisOne) {
    answer(predictions({"a"}));
    auto other = fieldFromFile();
    window->addSubview(other);
    // Finishes the refreshes left pending by awaking. The log is then cleared so that it can show
    // whether the other field's typing causes a question here.
    clock.runUntilIdle();
    asked.clear();
    ASSERT_TRUE(other->becomeFirstResponder());
    pf::test::type(*other, "zz");
    EXPECT_TRUE(asked.empty());
}

// Without a file the field is not awoken, so it has no bar and does not ask on focus or typing.
// Assigning the look still asks the handler directly, which accounts for the single question.
TEST_F(PredictableTextFieldTest, aFieldMadeInCodeHasNoBar) {
    auto plain = NFBPredictableTextField::make();
    window->addSubview(plain);
    std::vector<std::string> texts;
    plain->predictions([&](const std::string& text, NFBPredictableTextField&) {
        texts.push_back(text);
        return predictions({"a"});
    });
    plain->setPredictionAppearence(PredictableTextFieldLook::keyStyle);
    EXPECT_EQ(texts.size(), 1u);
    ASSERT_TRUE(plain->becomeFirstResponder());
    pf::test::type(*plain, "x");
    EXPECT_EQ(texts.size(), 1u);
    EXPECT_FALSE(plain->predictableAccessoryView());
    EXPECT_FALSE(shownBar());
}

}  // namespace
