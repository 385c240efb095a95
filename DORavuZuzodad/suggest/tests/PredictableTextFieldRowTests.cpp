/*
 * Drives the suggestion text row and its cell through a test screen, with simulated typing, taps,
 * pastes and return presses. The fixture's row helper builds a row whose handlers log each text
 * they are asked about and each value they report, so tests can compare the order and number of
 * calls. A test shows its sections first, then starts an edit, and only then types; ending the
 * edit is a separate step with effects of its own. Many checks look at the field's text and the
 * row's title separately, since the two can differ during an edit.
 */
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DORavuZuzodad/suggest/NFBPredictableTextFieldCell.hpp"
#include "DORavuZuzodad/suggest/NFBPredictableTextFieldRow.hpp"
#include "DORavuZuzodad/text/tests/TextRowsTestSupport.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/testkit/ui/ControllerDrivers.hpp"
#include "platform/testkit/ui/TextInputDriver.hpp"
#include "platform/testkit/ui/TouchDriver.hpp"
#include "platform/ui/core/SystemKeyboard.hpp"

namespace nfbtest {
namespace {

using Look = NFBPredictableTextFieldAppearence;
using Predictions = NFBPredictableTextField::Predictions;
using Cell = NFBPredictableTextFieldCell;

Predictions rowPredictions(std::initializer_list<std::string> strings) {
    Predictions list;
    for (const auto& s : strings) {
        list.push_back(std::make_shared<NFBPrediction>(s));
    }
    return list;
}

class PredictableTextFieldRowTest : public TextRowsTest {
protected:
    // Both logs start empty in each test, because the framework makes a new fixture object for
    // every one.
    std::vector<std::string> reported;
    std::vector<std::string> asked;

    // A row with the full initialiser's defaults whose handler answers `answer`.
    std::shared_ptr<NFBPredictableTextFieldRow> row(std::optional<std::string> title, Predictions answer) {
        // Both handlers capture the fixture, so the row must not call them once its test is over.
        // The cast to std::string throws if the row reports another type, which makes the type
        // part of what is tested. The answer is copied into the handler and does not depend on the
        // typed text.
        return std::make_shared<NFBPredictableTextFieldRow>(
            std::move(title), "City", std::nullopt,
            [this](const std::any& value) { reported.push_back(std::any_cast<std::string>(value)); },
            [this, answer](const std::string& text, NFBPredictableTextField&) {
                asked.push_back(text);
                return answer;
            });
    }

    std::shared_ptr<Cell> predictableCell(long index) { return cell<Cell>(index); }

    // The suggestions the field's bar shows now.
    static std::vector<std::shared_ptr<NFBPredictionView>> shownViews(NFBPredictableTextField& field) {
        std::vector<std::shared_ptr<NFBPredictionView>> views;
        // A field without a bar yields an empty list, just like a bar without suggestions. Pending
        // layout runs before the arranged views are read.
        if (auto bar = field.predictableAccessoryView()) {
            bar->layoutIfNeeded();
            for (const auto& view : bar->stackView.lock()->arrangedSubviews()) {
                views.push_back(std::dynamic_pointer_cast<NFBPredictionView>(view));
            }
        }
        return views;
    }
    static std::vector<std::string> shownTexts(NFBPredictableTextField& field) {
        std::vector<std::string> texts;
        for (const auto& view : shownViews(field)) {
            // The marker keeps a label with no text apart from one whose text is empty.
            texts.push_back(view->textLabel.lock()->text().value_or("<none>"));
        }
        return texts;
    }

    // Puts the whole screen into edit mode, then opens one row of the first section; the sections
    // must be on screen by then.
    void edit(long index) {
        screen->setState(NFBStateMode::editMode());
        screen->setRowInEditMode(pf::IndexPath::forRow(index, 0));
    }
};

TEST_F(PredictableTextFieldRowTest, theFullInitialiserGivesTheFlatLookAndStandardTraits) {
    auto r = row("Paris", {});
    EXPECT_EQ(r->nkfIdentifier(), "NFBPredictableTextFieldCell");
    EXPECT_EQ(r->title, "Paris");
    EXPECT_EQ(r->placeholder, "City");
    EXPECT_EQ(r->appearance, Look::extensionStyle);
    EXPECT_EQ(r->mode->keyboardType, NFBTextFieldMode::standardText()->keyboardType);
    // The handler counts as present even though it answers with an empty list.
    EXPECT_TRUE(r->predictionsHandler);
    EXPECT_FALSE(r->onSelectHandler);
    EXPECT_FALSE(NFBPredictableTextFieldRow().appearance) << "init() sets no look";
    EXPECT_FALSE(DORavuZuzodadNib("NFBPredictableTextFieldCell").instantiate().empty())
        << "the row registers its cell";
}

TEST_F(PredictableTextFieldRowTest, setupHandsTheFieldTheRowsTextTraitsHandlersAndLook) {
    auto mode = NFBTextFieldMode::standardText();
    // Asks for autocorrection on purpose, so that the value "no" found on the field below can only
    // come from the cell's setup, not from the mode.
    mode->autocorrectionType = pf::UITextAutocorrectionType::yes;
    auto r = std::make_shared<NFBPredictableTextFieldRow>("Pa", std::nullopt, std::nullopt, mode,
                                                          Look::keyStyle, nullptr, nullptr);
    r->borderStyle = pf::UITextBorderStyle::roundedRect;
    show(screen, {section({r})});
    auto c = predictableCell(0);
    auto& field = c->predictableTextField();
    EXPECT_EQ(field.text(), "Pa");
    EXPECT_EQ(field.autocorrectionType(), pf::UITextAutocorrectionType::no) << "whatever the mode asks";
    EXPECT_EQ(field.predictionAppearence(), Look::keyStyle);
    ASSERT_TRUE(field.attributedPlaceholder());
    EXPECT_EQ(field.attributedPlaceholder()->string(), "") << "no placeholder shows empty";
    EXPECT_EQ(field.font(), r->theme->titleTextAttribute->preferredFont());
    EXPECT_TRUE(c->textFieldHeightConstraint->isActive());
    EXPECT_EQ(c->textFieldHeightConstraint->constant(), 40);
    EXPECT_TRUE(field.onSelectHandler) << "a default selection handler is always installed";
    // The row is shown but no edit has begun, and in that state the field takes no touches.
    EXPECT_FALSE(field.isUserInteractionEnabled());
    EXPECT_EQ(field.delegate(), c->fieldDelegate());
}

TEST_F(PredictableTextFieldRowTest, typingShowsTheSuggestionsAndReportsEachChangeAndTheEnd) {
    auto r = row(std::nullopt, rowPredictions({"Paris", "Pau"}));
    show(screen, {section({r})});
    edit(0);
    auto c = predictableCell(0);
    auto& field = c->predictableTextField();
    ASSERT_TRUE(field.isFirstResponder());
    pf::test::type(field, "P");
    // Only the latest request is compared, so the test does not fix how often the handler is
    // asked.
    EXPECT_EQ(asked.back(), "P");
    EXPECT_EQ(shownTexts(field), (std::vector<std::string>{"Paris", "Pau"}));
    EXPECT_EQ(pf::SystemKeyboard::shared().shownAccessoryView(), field.predictableAccessoryView());
    EXPECT_EQ(r->title, "P");
    EXPECT_EQ(reported, (std::vector<std::string>{"P"})) << "one character, one report";
    // Ending the edit reports the current text again although it has not changed since the last
    // report, hence "P" twice.
    screen->deselectAll(std::nullopt);
    EXPECT_EQ(reported, (std::vector<std::string>{"P", "P"})) << "and once more when the edit ends";
    EXPECT_TRUE(screen->dataHasChanged());
}

// Follows the two texts apart: typing makes field and title "P", the tap makes the field "Paris"
// while the title stays "P", and the end of the edit copies "Paris" to the title and reports it.
TEST_F(PredictableTextFieldRowTest, aChosenSuggestionReachesTheRowWhenTheEditEnds) {
    auto r = row(std::nullopt, rowPredictions({"Paris"}));
    show(screen, {section({r})});
    edit(0);
    auto& field = predictableCell(0)->predictableTextField();
    pf::test::type(field, "P");
    auto views = shownViews(field);
    // Must stop the test on failure, since the next step indexes the first view.
    ASSERT_EQ(views.size(), 1u);
    pf::test::tap(views[0]);
    EXPECT_EQ(field.text(), "Paris");
    EXPECT_EQ(r->title, "P") << "a text set by the choice is no edit";
    screen->deselectAll(std::nullopt);
    EXPECT_EQ(r->title, "Paris");
    EXPECT_EQ(reported.back(), "Paris");
}

// The row's own selection handler takes the place of the default one that writes the suggestion
// into the field. The tap therefore only records "Lyon", and the field keeps the typed "L".
TEST_F(PredictableTextFieldRowTest, aHostSelectionHandlerDecidesItself) {
    std::vector<std::string> chosen;
    auto r = row(std::nullopt, rowPredictions({"Lyon"}));
    r->onSelectHandler = [&](const std::shared_ptr<NFBPrediction>& p, NFBPredictableTextField&) {
        chosen.push_back(p->string.value_or(""));
    };
    show(screen, {section({r})});
    edit(0);
    auto& field = predictableCell(0)->predictableTextField();
    pf::test::type(field, "L");
    auto views = shownViews(field);
    ASSERT_EQ(views.size(), 1u);
    pf::test::tap(views[0]);
    EXPECT_EQ(chosen, (std::vector<std::string>{"Lyon"}));
    EXPECT_EQ(field.text(), "L");
}

TEST_F(PredictableTextFieldRowTest, aReusedCellKeepsTheSuggestionsOfAnEarlierRowWithoutHandler) {
    auto first = row("a", rowPredictions({"kept"}));
    show(screen, {section({first})});
    auto c = predictableCell(0);
    auto second = row("b", {});
    // The helper always installs a handler, so it has to be cleared to get a row that has none.
    second->predictionsHandler = nullptr;
    // Calling setup on a cell already in use stands for reuse. The text is replaced with "b", but
    // a row without a handler leaves the field's previous one in place, so asking about "x" still
    // gives "kept".
    c->setup(second, screen, false);
    auto& field = c->predictableTextField();
    ASSERT_TRUE(field.predictionsHandler);
    const auto offered = field.predictionsHandler("x", field);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0]->string, "kept");
    EXPECT_EQ(field.text(), "b");
}

TEST_F(PredictableTextFieldRowTest, returnChainsToTheNextEditableRowAndTheLastCreates) {
    auto mode = NFBTextFieldMode::standardText();
    // A number pad has no return key, so the middle row covers the case where the cell offers a
    // toolbar with a Next button.
    mode->keyboardType = pf::UIKeyboardType::numberPad;
    auto middle = std::make_shared<NFBPredictableTextFieldRow>(std::nullopt, std::nullopt, std::nullopt, mode,
                                                               Look::extensionStyle, nullptr, nullptr);
    show(screen, {section({row(std::nullopt, {}), middle, row(std::nullopt, {})})});
    // Creation mode matters here: return on the last row ends in the screen's "create" event
    // instead of moving on.
    screen->setState(NFBStateMode::creationMode(std::nullopt, true));
    screen->setRowInEditMode(pf::IndexPath::forRow(0, 0));
    auto first = predictableCell(0);
    EXPECT_EQ(first->textField->returnKeyType(), pf::UIReturnKeyType::next);

    pf::test::pressReturn(*first->textField);
    auto second = predictableCell(1);
    ASSERT_TRUE(second->textField->isFirstResponder());
    EXPECT_EQ(second->textField->returnKeyType(), pf::UIReturnKeyType::next);
    EXPECT_EQ(
        toolbarItems(second->toolBarWithNextAction()),
        (std::vector<std::string>{"|", DORavuZuzodadLocalizedString("nfb.validation.toolBar.nextButton")}));
    EXPECT_FALSE(second->keyboardHasAReturnKey());
    EXPECT_FALSE(std::dynamic_pointer_cast<pf::UIToolbar>(second->textField->inputAccessoryView()))
        << "the field's own refresh at the start of editing replaced the Next toolbar";
    EXPECT_EQ(second->textField->text(), "") << "return inserts nothing";

    // The simulated press reaches the field even though its number pad shows no return key, so the
    // chain can go on to the third row.
    pf::test::pressReturn(*second->textField);
    auto third = predictableCell(2);
    ASSERT_TRUE(third->textField->isFirstResponder());
    EXPECT_EQ(third->textField->returnKeyType(), pf::UIReturnKeyType::done);
    pf::test::pressReturn(*third->textField);
    EXPECT_EQ(screen->events, std::vector<std::string>{"create"});
}

TEST_F(PredictableTextFieldRowTest, aPasteOfThreeCharactersMovesOnWhenTheRowAsks) {
    struct Case {
        std::string pasted;
        bool flag;
        bool moves;
    };
    // The cases change one condition at a time: "abc" with the flag moves on, "ab" with the flag
    // is too short, and "abc" without the flag stays. The limit thus lies between two and three
    // characters.
    for (const auto& c : {Case{"abc", true, true}, Case{"ab", true, false}, Case{"abc", false, false}}) {
        auto first = std::make_shared<NFBPredictableTextFieldRow>(std::nullopt, std::nullopt, std::nullopt,
                                                                  NFBTextFieldMode::email(true),
                                                                  Look::extensionStyle, nullptr, nullptr);
        first->goToNextFieldAfterAutocomplete = c.flag;
        show(screen, {section({first, row(std::nullopt, {})})});
        edit(0);
        EXPECT_EQ(predictableCell(0)->predictableTextField().goToNextFieldAfterAutocomplete, c.flag);
        pf::test::paste(*predictableCell(0)->textField, c.pasted);
        // Moves the test clock on before looking, so that a move scheduled within 0.1 seconds has
        // taken place.
        clock.advance(0.1);
        EXPECT_EQ(predictableCell(1)->lastKnownEditingStatus, c.moves) << c.pasted << " " << c.flag;
        // Closes the edit so that the next case starts with no row being edited.
        screen->deselectAll(std::nullopt);
    }
}

TEST_F(PredictableTextFieldRowTest, aCellWithoutARowAnswersReturnAndAnotherRowIsAnError) {
    // Constructing a row registers the cell's nib, which the next step instantiates. Without this
    // object the test would depend on an earlier test having made a row.
    NFBPredictableTextFieldRow registering;
    auto made = DORavuZuzodadNib("NFBPredictableTextFieldCell").instantiate();
    auto bare = std::dynamic_pointer_cast<Cell>(made.front());
    ASSERT_TRUE(bare);
    // No row has been set up on this cell, so the return callback must cope without one and still
    // answer true.
    EXPECT_TRUE(bare->textFieldShouldReturn(*bare->textField));
    auto plain = std::make_shared<NFBTextFieldRow>("x", std::nullopt, std::nullopt, nullptr);
    // The cell accepts only its own kind of row; a plain text row raises a programming error.
    EXPECT_THROW(bare->setup(plain, screen, false), pf::ProgrammingError);
}

TEST_F(PredictableTextFieldRowTest, aSuggestionRowInPasswordModeIsMaskedAndItsCellFollowsEachRow) {
    auto secret = row("code", {});
    secret->mode = NFBTextFieldMode::password();
    auto city = row("Paris", {});
    show(screen, {section({secret, city})});
    EXPECT_TRUE(predictableCell(0)->textField->isSecureTextEntry());
    EXPECT_FALSE(predictableCell(1)->textField->isSecureTextEntry());
    auto reused = predictableCell(0);
    // Puts a plain row on a cell that was masked. Setup has to switch masking off as well as on,
    // or the city would appear as a hidden password.
    reused->setup(city, screen, false);
    EXPECT_FALSE(reused->textField->isSecureTextEntry());
}

}  // namespace
}  // namespace nfbtest
