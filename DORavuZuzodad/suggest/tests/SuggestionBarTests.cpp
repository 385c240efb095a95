/*
 * Checks the suggestion bar and its views on their own, with a fake in place of the text field. A
 * list given to shouldUpdate() becomes a row of views, limited and styled by what the field
 * reports. A touch or a direct didSelect() call then goes back through the bar to the field, which
 * either runs its handler or has its text written. The fixture loads the bar from its file and
 * links it to the field before each test, and its helpers read results from the stack. The two
 * model tests need no bar.
 */
#include <gtest/gtest.h>

#include <functional>

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "DORavuZuzodad/suggest/NFBPredictableAccessoryView.hpp"
#include "DORavuZuzodad/suggest/NFBSuggestResources.hpp"
#include "platform/render/ViewRenderer.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/TouchDriver.hpp"
#include "platform/ui/core/SystemKeyboard.hpp"
#include "platform/ui/core/ViewTreeDump.hpp"
#include "platform/ui/lists/UINib.hpp"

namespace {

using SuggestionBarLook = NFBPredictableTextFieldAppearence;
using SuggestionBarPredictions = NFBPredictableAccessoryView::Predictions;

// A field as the bar sees it: a limit, a look, an optional selection handler and a text.
struct FakeField : NFBPredictionBarField {
    long max = 3;
    SuggestionBarLook look = SuggestionBarLook::extensionStyle;
    std::function<void(const std::shared_ptr<NFBPrediction>&)> onSelect;
    std::optional<std::string> text = "typed";
    // Counts writes as well as keeping the text, so a test can tell an untouched field from one
    // rewritten with the same value.
    int textWrites = 0;

    long maxPredictions() const override { return max; }
    SuggestionBarLook predictionAppearence() const override { return look; }
    // The result decides the bar's next step: false means no handler took the suggestion, and the
    // bar then writes the string through setFieldText().
    bool runOnSelectHandler(const std::shared_ptr<NFBPrediction>& prediction) override {
        if (!onSelect) {
            return false;
        }
        onSelect(prediction);
        return true;
    }
    void setFieldText(std::optional<std::string> newText) override {
        text = std::move(newText);
        ++textWrites;
    }
};

// Takes optional strings, so a list can include a suggestion with no string at all.
SuggestionBarPredictions suggestionBarPredictions(std::initializer_list<std::optional<std::string>> strings) {
    SuggestionBarPredictions list;
    for (const auto& s : strings) {
        list.push_back(std::make_shared<NFBPrediction>(s));
    }
    return list;
}

TEST(SuggestionModel, appearenceComesFromRawValuesZeroAndOneOnly) {
    struct Case {
        long raw;
        std::optional<SuggestionBarLook> look;
    };
    for (const auto& c : {Case{-1, std::nullopt}, Case{0, SuggestionBarLook::extensionStyle},
                          Case{1, SuggestionBarLook::keyStyle}, Case{2, std::nullopt}}) {
        EXPECT_EQ(nfb::predictableTextFieldAppearence(c.raw), c.look) << c.raw;
        if (c.look) {
            EXPECT_EQ(nfb::rawValue(*c.look), c.raw);
        }
    }
}

TEST(SuggestionModel, predictionKeepsItsStringAndPayload) {
    NFBPrediction empty;
    EXPECT_FALSE(empty.string);
    EXPECT_FALSE(empty.context.has_value());
    NFBPrediction full("Paris", 75);
    EXPECT_EQ(full.string, "Paris");
    EXPECT_EQ(std::any_cast<int>(full.context), 75);
}

class SuggestionBarTest : public pf::test::VirtualClockTest {
protected:
    std::shared_ptr<NFBPredictableAccessoryView> bar = nfb::loadPredictableAccessoryView(nullptr);
    std::shared_ptr<FakeField> field = std::make_shared<FakeField>();

    // Runs after the members are built. The check belongs here because a fatal assertion can't be
    // used in a constructor, and it stops the test before a missing bar is dereferenced.
    void SetUp() override {
        ASSERT_TRUE(bar);
        bar->textField = field;
        bar->setFrame({0, 0, 375, 44});
    }

    std::shared_ptr<pf::UIStackView> stack() { return bar->stackView.lock(); }

    // A row entry of another type comes back as null instead of being dropped, so positions still
    // match the row; shownTexts() turns it into a marker.
    std::vector<std::shared_ptr<NFBPredictionView>> shown() {
        std::vector<std::shared_ptr<NFBPredictionView>> views;
        for (const auto& view : stack()->arrangedSubviews()) {
            views.push_back(std::dynamic_pointer_cast<NFBPredictionView>(view));
        }
        return views;
    }

    std::vector<std::optional<std::string>> shownTexts() {
        std::vector<std::optional<std::string>> texts;
        for (const auto& view : shown()) {
            texts.push_back(view ? view->textLabel.lock()->text() : "<not a suggestion view>");
        }
        return texts;
    }
};

// The bar's spacing and the stack's are separate values: after loading they are 8 and 0, and the
// setter is what carries the value across. A bar made without its file has no stack, so both calls
// that need one throw.
TEST_F(SuggestionBarTest, barComesFromItsFileSelfSizingWithItsStackAndDefaultSpacing) {
    ASSERT_TRUE(stack());
    EXPECT_TRUE(bar->allowsSelfSizing());
    EXPECT_EQ(bar->spacing(), 8.0);
    EXPECT_EQ(stack()->spacing(), 0.0) << "creating the bar does not apply its spacing";
    bar->setSpacing(10);
    EXPECT_EQ(stack()->spacing(), 10.0);
    EXPECT_TRUE(stack()->arrangedSubviews().empty());

    auto bare = pf::UIView::make<NFBPredictableAccessoryView>();
    EXPECT_THROW(bare->setSpacing(4), pf::ProgrammingError);
    EXPECT_THROW(bare->shouldUpdate({}), pf::ProgrammingError);
}

TEST_F(SuggestionBarTest, rowShowsTheFirstSuggestionsUpToTheFieldsLimitInListOrder) {
    struct Case {
        long max;
        SuggestionBarLook look;
        SuggestionBarPredictions list;
        std::vector<std::optional<std::string>> expected;
    };
    // The limit caps the list without padding it: 5 with two suggestions gives two, and 0 or -2
    // gives none. An absent string still takes a place in the row.
    const Case cases[] = {
        {3,
         SuggestionBarLook::extensionStyle,
         suggestionBarPredictions({"a", "b", "c", "d", "e"}),
         {"a", "b", "c"}},
        {3,
         SuggestionBarLook::keyStyle,
         suggestionBarPredictions({"a", "b", "c", "d", "e"}),
         {"a", "b", "c"}},
        {5, SuggestionBarLook::keyStyle, suggestionBarPredictions({"a", "b"}), {"a", "b"}},
        {0, SuggestionBarLook::extensionStyle, suggestionBarPredictions({"a", "b"}), {}},
        {-2, SuggestionBarLook::keyStyle, suggestionBarPredictions({"a"}), {}},
        {3, SuggestionBarLook::extensionStyle, {}, {}},
        {3, SuggestionBarLook::keyStyle, suggestionBarPredictions({std::nullopt, "x"}), {std::nullopt, "x"}},
    };
    for (const auto& c : cases) {
        field->max = c.max;
        field->look = c.look;
        bar->shouldUpdate(c.list);
        EXPECT_EQ(shownTexts(), c.expected) << c.max;
        const auto views = shown();
        for (std::size_t i = 0; i < views.size(); ++i) {
            // Nothing is skipped in these cases, so view i belongs to suggestion i; the comparison
            // is of pointers, not of strings.
            EXPECT_EQ(views[i]->prediction, c.list[i]) << "the view shares the suggestion";
            EXPECT_EQ(views[i]->delegate.lock().get(), static_cast<NFBPredictionViewDelegate*>(bar.get()));
            if (c.look == SuggestionBarLook::keyStyle) {
                EXPECT_TRUE(std::dynamic_pointer_cast<NFBKeyPredictionView>(views[i]));
            } else {
                auto flat = std::dynamic_pointer_cast<NFBExtensionPredictionView>(views[i]);
                ASSERT_TRUE(flat);
                EXPECT_EQ(flat->shouldDrawSeparator(), i > 0) << "no line before the first item";
            }
        }
    }
}

TEST_F(SuggestionBarTest, everyRebuildEmptiesTheRowAndMakesFreshViews) {
    auto leftover = pf::UIView::make<pf::UIView>();
    stack()->addArrangedSubview(leftover);
    bar->shouldUpdate(suggestionBarPredictions({"a", "b"}));
    EXPECT_EQ(shownTexts(), (std::vector<std::optional<std::string>>{"a", "b"}));
    EXPECT_FALSE(leftover->superview()) << "what the file put in the row goes too";
    // Holding the old views keeps their memory in use, so the new ones can't reuse an address and
    // the pointer comparison below is meaningful.
    auto first = shown();
    bar->shouldUpdate(suggestionBarPredictions({"a", "b"}));
    auto second = shown();
    ASSERT_EQ(second.size(), 2u);
    EXPECT_NE(first[0], second[0]);
    EXPECT_FALSE(first[0]->superview());
    // Looks at the plain subviews too: a view taken out of the arranged list alone would stay in
    // the stack and raise this count.
    EXPECT_EQ(stack()->subviews().size(), 2u);
}

TEST_F(SuggestionBarTest, barWithoutFieldShowsNothing) {
    bar->textField.reset();
    bar->shouldUpdate(suggestionBarPredictions({"a"}));
    EXPECT_TRUE(shown().empty());
}

TEST_F(SuggestionBarTest, aSuggestionWhoseFileYieldsNoViewIsSkippedWithoutCounting) {
    // The library's file gives a plain view every other time it is loaded.
    auto calls = std::make_shared<int>(0);
    pf::UINib::registerNib(
        nfb::kNFBKeyPredictionViewNibName,
        [calls](const std::shared_ptr<pf::UIResponder>&) {
            // Loads alternate: "a" gets a plain view and is skipped, "b" is shown, "c" is skipped,
            // "d" is shown. That fills the limit of 2, so skipped suggestions use up no place.
            if ((*calls)++ % 2 == 0) {
                return std::vector<std::shared_ptr<pf::UIView>>{pf::UIView::make<pf::UIView>()};
            }
            auto view = pf::UIView::make<NFBKeyPredictionView>();
            auto label = pf::UIView::make<pf::UILabel>();
            // The label must have an owner before the weak outlet points to it, or it would be
            // destroyed when this factory returns.
            view->addSubview(label);
            view->textLabel = label;
            return std::vector<std::shared_ptr<pf::UIView>>{view};
        },
        DORavuZuzodadBundle());
    // The host's files of these names are never used.
    pf::UINib::registerNib(
        nfb::kNFBExtensionPredictionViewNibName,
        [](const std::shared_ptr<pf::UIResponder>&) { return std::vector<std::shared_ptr<pf::UIView>>{}; });
    field->look = SuggestionBarLook::keyStyle;
    field->max = 2;
    bar->shouldUpdate(suggestionBarPredictions({"a", "b", "c", "d", "e"}));
    EXPECT_EQ(shownTexts(), (std::vector<std::optional<std::string>>{"b", "d"}));

    // Had the host's registration been used, its empty list would leave this row empty.
    field->look = SuggestionBarLook::extensionStyle;
    bar->shouldUpdate(suggestionBarPredictions({"a", "b"}));
    EXPECT_EQ(shownTexts(), (std::vector<std::optional<std::string>>{"a", "b"}));
}

TEST_F(SuggestionBarTest, choosingWithoutHandlerWritesTheStringIntoTheField) {
    struct Case {
        std::optional<std::string> string;
    };
    for (const auto& c : {Case{"ab"}, Case{std::nullopt}}) {
        field->text = "typed";
        bar->shouldUpdate(SuggestionBarPredictions{std::make_shared<NFBPrediction>(c.string)});
        bar->didSelect(*shown().front());
        EXPECT_EQ(field->text, c.string) << "an absent string empties the field";
        EXPECT_EQ(shown().size(), 1u) << "the row stays";
    }
    EXPECT_EQ(field->textWrites, 2);
}

TEST_F(SuggestionBarTest, choosingWithHandlerHandsItTheSuggestionAndLeavesTheText) {
    std::vector<std::shared_ptr<NFBPrediction>> chosen;
    field->onSelect = [&](const std::shared_ptr<NFBPrediction>& p) { chosen.push_back(p); };
    auto paris = std::make_shared<NFBPrediction>("Paris", std::string("FR-75"));
    bar->shouldUpdate({paris});
    bar->didSelect(*shown().front());
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], paris);
    EXPECT_EQ(std::any_cast<std::string>(chosen[0]->context), "FR-75");
    EXPECT_EQ(field->text, "typed");
    EXPECT_EQ(field->textWrites, 0);

    bar->textField.reset();
    bar->didSelect(*shown().front());
    EXPECT_EQ(chosen.size(), 1u) << "a bar without field does nothing";

    NFBKeyPredictionView orphan;
    // The field is linked again so that a missing suggestion is the one thing wrong with the next
    // call.
    bar->textField = field;
    EXPECT_THROW(bar->didSelect(orphan), pf::ProgrammingError) << "a view without suggestion";
}

TEST_F(SuggestionBarTest, suggestionViewsHaveTheirFixedLook) {
    field->look = SuggestionBarLook::keyStyle;
    bar->shouldUpdate(suggestionBarPredictions({"a"}));
    auto key = shown().front();
    EXPECT_TRUE(key->allowsSelfSizing());
    EXPECT_TRUE(key->enableInputClicksWhenVisible());
    EXPECT_EQ(key->selectedColor, pf::UIColor::white());
    EXPECT_EQ(key->backgroundColor(), pf::UIColor::white());
    EXPECT_EQ(key->layer()->cornerRadius(), 4.0);
    EXPECT_EQ(key->layer()->shadowColor(), pf::UIColor::black());
    EXPECT_FLOAT_EQ(key->layer()->shadowOpacity(), 0.35f);
    EXPECT_EQ(key->layer()->shadowOffset(), (pf::Size{0, 1}));
    EXPECT_EQ(key->layer()->shadowRadius(), 0.0);

    field->look = SuggestionBarLook::extensionStyle;
    bar->shouldUpdate(suggestionBarPredictions({"a"}));
    auto flat = shown().front();
    EXPECT_TRUE(flat->allowsSelfSizing());
    EXPECT_EQ(flat->backgroundColor(), pf::UIColor::clear());
    EXPECT_EQ(flat->layer()->cornerRadius(), 4.0);
    EXPECT_TRUE(flat->clipsToBounds());
}

TEST_F(SuggestionBarTest, flatItemsDrawALightGreyLineOnTheirLeftButTheFirst) {
    bar->shouldUpdate(suggestionBarPredictions({"a", "b"}));
    bar->layoutIfNeeded();
    auto views = shown();
    ASSERT_EQ(views.size(), 2u);
    // The row is 36 high: the bar's 44 less 4 above and 4 below.
    EXPECT_EQ(views[0]->bounds().size.height, 36);
    const auto first = pf::ViewRenderer::recordDraw(*views[0]);
    const auto second = pf::ViewRenderer::recordDraw(*views[1]);
    auto strokes = [](const std::vector<std::string>& ops) {
        std::vector<std::string> found;
        for (const auto& op : ops) {
            if (op.find("stroke") != std::string::npos) {
                found.push_back(op);
            }
        }
        return found;
    };
    EXPECT_TRUE(strokes(first).empty());
    ASSERT_EQ(strokes(second).size(), 1u);
    // The line runs down the left edge from y 8 to 28, which leaves 8 points free at each end of
    // the 36.
    EXPECT_EQ(strokes(second)[0], "strokePath M 0 8 L 0 28 rgba(0.666667,0.666667,0.666667,1) width 1");

    // The flag is already true on the second item, so the extra redraw request comes from
    // assigning the same value again.
    const int redraws = views[1]->layoutCounters().setNeedsDisplay;
    std::dynamic_pointer_cast<NFBExtensionPredictionView>(views[1])->setShouldDrawSeparator(true);
    EXPECT_EQ(views[1]->layoutCounters().setNeedsDisplay, redraws + 1) << "every assignment redraws";
}

TEST_F(SuggestionBarTest, rowLaysTheSuggestionsSideBySide) {
    bar->shouldUpdate(suggestionBarPredictions({"Paris", "Lyon"}));
    bar->layoutIfNeeded();
    // The stack is inset by 4 on each side, 375 - 8 = 367, and two equal items share it at 183.5
    // each. A label is inset by 8 on each side, so 183.5 - 16 = 167.5.
    EXPECT_EQ(pf::ViewTreeDump::dump(*bar),
              "NFBPredictableAccessoryView (0 0 375 44)\n"
              "  UIStackView (4 4 367 36)\n"
              "    NFBExtensionPredictionView (0 0 183.5 36)\n"
              "      UILabel (8 6 167.5 24) \"Paris\"\n"
              "    NFBExtensionPredictionView (183.5 0 183.5 36)\n"
              "      UILabel (8 6 167.5 24) \"Lyon\"\n");
    // With a gap of 10 each item gets (367 - 10) / 2 = 178.5, and the second starts at 178.5 + 10
    // = 188.5.
    bar->setSpacing(10);
    bar->layoutIfNeeded();
    EXPECT_EQ(pf::ViewTreeDump::line(*shown()[1]), "NFBExtensionPredictionView (188.5 0 178.5 36)");
}

// A touch made of a landing point, moves and a lift (or a cancel), in the view's coordinates.
struct TouchCase {
    const char* name;
    // The first point is where the touch lands, the others are moves, and the touch ends at the
    // last one.
    std::vector<pf::Point> points;
    pf::test::TouchEnd end;
    bool chosen;
};

// The points assume two suggestions sharing a 367-point row without spacing, so the first view is
// 183.5 by 36. A touch at x 183.5 is then already outside, because the right edge does not belong
// to the view, and y 80 is below it.
const TouchCase kTouchCases[] = {
    {"tap inside", {{40, 18}}, pf::test::TouchEnd::ended, true},
    {"leaves and ends outside", {{40, 18}, {40, 80}}, pf::test::TouchEnd::ended, false},
    {"leaves and comes back", {{40, 18}, {40, 80}, {50, 10}}, pf::test::TouchEnd::ended, true},
    {"ends past the right edge", {{40, 18}, {183.5, 18}}, pf::test::TouchEnd::ended, false},
    {"cancelled inside", {{40, 18}}, pf::test::TouchEnd::cancelled, false},
};

// Runs the touch table against both looks. The row is rebuilt for each case so that every touch
// meets a fresh view, and the handler is replaced too, since it refers to the chosen list of its
// own pass.
TEST_F(SuggestionBarTest, aTouchChoosesOnlyWhenItEndsInsideAndAlwaysLeavesTheViewAtRest) {
    for (SuggestionBarLook look : {SuggestionBarLook::extensionStyle, SuggestionBarLook::keyStyle}) {
        field->look = look;
        for (const auto& c : kTouchCases) {
            std::vector<std::shared_ptr<NFBPrediction>> chosen;
            field->onSelect = [&](const std::shared_ptr<NFBPrediction>& p) { chosen.push_back(p); };
            auto list = suggestionBarPredictions({"a", "b"});
            bar->shouldUpdate(list);
            bar->layoutIfNeeded();
            auto view = shown().front();
            // Taken before the touch because the resting colour differs by look, and the click
            // count is shared, so just its growth can be checked.
            const auto rest = view->backgroundColor();
            const int clicks = pf::SystemKeyboard::shared().inputClickRequests();
            auto touched = pf::test::simulateTouch(view, c.points, c.end);
            // A touch may land on the label inside the suggestion view, so a descendant is
            // accepted as well.
            EXPECT_TRUE(touched == view || (touched && touched->isDescendant(view.get()))) << c.name;
            EXPECT_EQ(chosen.size(), c.chosen ? 1u : 0u) << c.name;
            if (c.chosen && !chosen.empty()) {
                EXPECT_EQ(chosen.front(), list.front());
            }
            EXPECT_EQ(view->backgroundColor(), rest) << c.name;
            EXPECT_EQ(pf::SystemKeyboard::shared().inputClickRequests(), clicks + 1) << "one click per touch";
        }
    }
}

// Sends the touch phases to the view by hand, so that the colour can be checked between them; a
// complete simulated touch shows just the end state.
TEST_F(SuggestionBarTest, aHeldTouchPressesTheViewWhileItStaysInside) {
    struct Case {
        SuggestionBarLook look;
        pf::UIColor rest;
    };
    for (const auto& c : {Case{SuggestionBarLook::extensionStyle, pf::UIColor::clear()},
                          Case{SuggestionBarLook::keyStyle, pf::UIColor::white()}}) {
        field->look = c.look;
        bar->shouldUpdate(suggestionBarPredictions({"a"}));
        auto view = shown().front();
        // Out of the stack the view keeps the frame set here, with no row layout to replace it: x
        // 150 is outside its width of 100, and (90, 30) is inside.
        view->removeFromSuperview();
        view->setFrame({0, 0, 100, 36});
        // Red differs from both resting colours; the key look's own selected colour is white, like
        // its rest, and would make a press invisible.
        view->selectedColor = pf::UIColor::red();
        auto touch = std::make_shared<pf::UITouch>();
        touch->setView(view);
        auto at = [&](pf::UITouch::Phase phase, pf::Point point) {
            touch->update(phase, point, 0);
            return pf::TouchSet{touch};
        };
        view->touchesBegan(at(pf::UITouch::Phase::began, {10, 10}));
        EXPECT_EQ(view->backgroundColor(), pf::UIColor::red());
        view->touchesMoved(at(pf::UITouch::Phase::moved, {150, 10}));
        EXPECT_EQ(view->backgroundColor(), c.rest);
        view->touchesMoved(at(pf::UITouch::Phase::moved, {90, 30}));
        EXPECT_EQ(view->backgroundColor(), pf::UIColor::red());
        view->touchesCancelled(at(pf::UITouch::Phase::cancelled, {90, 30}));
        EXPECT_EQ(view->backgroundColor(), c.rest);
    }
}

// Choosing rebuilds the row from inside the touch, which takes the touched view out of it. The
// view must survive until its own handling returns and then go.
TEST_F(SuggestionBarTest, aHandlerMayRebuildTheBarWhileItsViewIsBeingTouched) {
    field->onSelect = [&](const std::shared_ptr<NFBPrediction>&) {
        bar->shouldUpdate(suggestionBarPredictions({"next"}));
    };
    bar->shouldUpdate(suggestionBarPredictions({"a"}));
    bar->layoutIfNeeded();
    auto view = shown().front();
    std::weak_ptr<NFBPredictionView> weak = view;
    // Drops the test's own reference. The temporary from weak.lock() below lasts to the end of
    // that call, so it keeps the view alive during the touch, and the last check shows that
    // nothing else holds it afterwards.
    view.reset();
    pf::test::simulateTouch(weak.lock(), {{20, 18}});
    EXPECT_EQ(shownTexts(), (std::vector<std::optional<std::string>>{"next"}));
    EXPECT_TRUE(weak.expired()) << "the chosen view is gone once the touch is over";
}

}  // namespace
