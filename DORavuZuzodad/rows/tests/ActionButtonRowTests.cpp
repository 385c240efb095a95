/*
 * Exercises the action button from the row object through its table cell down to the drawing of
 * the button itself. Row tests put a row in a form screen and read the cell that the table made
 * for it; style tests build a bare button and drive its layout by hand. The row's block raises a
 * counter held by the fixture, so a test can tell how often the action ran. Looks are read after a
 * layout, because that is when a style reaches the layer, while highlight effects are read from
 * the animation recorder as well as from the views.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DORavuZuzodad/form/tests/FormTestSupport.hpp"
#include "DORavuZuzodad/rows/NFBActionButtonCell.hpp"
#include "DORavuZuzodad/rows/NFBActionButtonRow.hpp"
#include "DORavuZuzodad/rows/UIStackViewIsEmpty.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/testkit/ui/ListDrivers.hpp"
#include "platform/testkit/ui/TouchDriver.hpp"
#include "platform/ui/core/AnimationRecorder.hpp"

namespace nfbtest {
namespace {

using Style = NFBActionButtonStyle;
using Axis = pf::UILayoutConstraintAxis;
using Alignment = pf::UIStackViewAlignment;

// Holds one screen and one tap counter per test; the test framework builds a new fixture for each
// test, so neither carries over.
class ActionButtonRowTest : public FormTest {
protected:
    // The main colour is shared by the whole process, so it is set before every test. Green is
    // used by no row here, which makes a green button proof that the fallback colour was taken.
    ActionButtonRowTest() { NKUIDefaultAppearanceManager::shared()->setMainColor(pf::UIColor::green()); }

    // Shows `rows` in the plain screen and returns the cell of the first.
    std::shared_ptr<NFBActionButtonCell> showRows(std::vector<std::shared_ptr<NFBRow>> rows) {
        // All the rows go into one section, so row 0 is the first one passed.
        show(screen, {section(std::move(rows))});
        return cellAt<NFBActionButtonCell>(*screen, 0);
    }
    // Makes a row with a button and no texts: the two nullopt arguments stand where another test
    // passes a title and a subtitle. The block captures the fixture, so the row must not be tapped
    // after the test has ended.
    std::shared_ptr<NFBActionButtonRow> row(Style style, std::optional<pf::UIColor> color = std::nullopt) {
        return std::make_shared<NFBActionButtonRow>(
            "Go", style, [this] { ++actions; }, std::nullopt, std::nullopt, color);
    }
    // The animation of `property` of `view` recorded last.
    static const pf::AnimationRecord* animationOf(const std::shared_ptr<pf::UIView>& view,
                                                  const char* property) {
        // Tests that read the record first assert that the pointer is not null.
        return pf::AnimationRecorder::shared().lastTouching(view, property);
    }

    std::shared_ptr<FormScreen> screen = std::make_shared<FormScreen>(pf::UITableViewStyle::grouped);
    // Runs of the block given by row(); a block that a test sets on the button itself is counted
    // apart.
    int actions = 0;
};

TEST_F(ActionButtonRowTest, aButtonOnlyRowHidesItsTextsAndStretchesTheButton) {
    auto made = row(Style::rounded(6));
    EXPECT_EQ(made->nkfIdentifier(), "NFBActionButtonCell");
    // This default is what the vertical axis, the fill alignment and the full width checked
    // further down come from.
    EXPECT_EQ(made->layout, NFBActionRowLayout::verticalFull);
    EXPECT_TRUE(made->selectionOutOfScope.empty());
    auto cell = showRows({made});
    ASSERT_NE(cell, nullptr);

    // With neither text present, hiding covers the labels and also both stacks, so the button is
    // left alone in the outer stack.
    EXPECT_TRUE(cell->nkTitleLabel->isHidden());
    EXPECT_TRUE(cell->nkSubTitleLabel->isHidden());
    EXPECT_TRUE(cell->labelStack->isHidden());
    EXPECT_TRUE(cell->standardStack.lock()->isHidden());
    EXPECT_EQ(cell->firstLevelStack->axis(), Axis::vertical);
    EXPECT_EQ(cell->firstLevelStack->alignment(), Alignment::fill);
    EXPECT_EQ(cell->button->title(pf::UIControlState::normal), "Go");
    EXPECT_EQ(cell->button->titleLabel()->font(), pf::UIFont::boldSystem(15));
    EXPECT_EQ(cell->button->contentEdgeInsets(), (pf::EdgeInsets{7.5, 15, 7.5, 15}));
    EXPECT_EQ(cell->button->style, Style::rounded(6));
    EXPECT_EQ(cell->button->mainColor, std::nullopt) << "the row's colour, none";
    EXPECT_EQ(cell->accessoryType(), pf::UITableViewCellAccessoryType::none);
    EXPECT_EQ(cell->selectionStyle(), pf::UITableViewCellSelectionStyle::none);
    // Half a point of tolerance allows for rounding of frames to pixels.
    EXPECT_NEAR(cell->button->frame().width(), cell->firstLevelStack->bounds().width(), 0.5) << "full width";
}

// Checks the pair of stack settings that each layout value stands for; the two vertical layouts
// differ in alignment alone.
TEST_F(ActionButtonRowTest, theLayoutSetsTheOuterStacksAxisAndAlignment) {
    struct Case {
        NFBActionRowLayout layout;
        Axis axis;
        Alignment alignment;
    };
    const Case cases[] = {
        {NFBActionRowLayout::horizontal, Axis::horizontal, Alignment::center},
        {NFBActionRowLayout::verticalCenter, Axis::vertical, Alignment::center},
        {NFBActionRowLayout::verticalFull, Axis::vertical, Alignment::fill},
    };
    for (const auto& c : cases) {
        auto made = row(Style::none());
        // Set before the row is shown, so that the cell's set-up already finds it.
        made->layout = c.layout;
        auto cell = showRows({made});
        EXPECT_EQ(cell->firstLevelStack->axis(), c.axis);
        EXPECT_EQ(cell->firstLevelStack->alignment(), c.alignment);
    }
}

TEST_F(ActionButtonRowTest, textsShowWhenPresentEvenEmpty) {
    // The empty string makes a present optional, unlike the nullopt that row() passes, and
    // presence is what decides whether a label shows. The null block does no harm because nothing
    // is tapped here.
    auto titled = std::make_shared<NFBActionButtonRow>("Go", Style::none(), nullptr, "Title", "");
    auto cell = showRows({titled});
    EXPECT_FALSE(cell->nkTitleLabel->isHidden());
    EXPECT_FALSE(cell->nkSubTitleLabel->isHidden()) << "an empty subtitle is a text";
    EXPECT_FALSE(cell->labelStack->isHidden());
    EXPECT_FALSE(cell->standardStack.lock()->isHidden());
}

TEST_F(ActionButtonRowTest, releasingInsideTheButtonRunsTheRowsBlockOnceAndTheRowItselfDoesNothing) {
    auto made = row(Style::rounded(4));
    auto cell = showRows({made});
    int ownBlock = 0;
    EXPECT_TRUE(pf::test::tapButton(cell->button));
    EXPECT_EQ(actions, 1);
    // Set after the first tap, so it can count one run while the row's block reaches two: the
    // button's block is added to the row's and does not replace it.
    cell->button->actionBlock = [&] { ++ownBlock; };
    EXPECT_TRUE(pf::test::tapButton(cell->button));
    EXPECT_EQ(actions, 2);
    EXPECT_EQ(ownBlock, 1) << "the button's own block runs too when a host sets it";

    // The row's tap must not be passed on to the button, so the counter stays at 2.
    pf::test::tapRow(*screen->tableView(), pf::IndexPath::forRow(0, 0));
    EXPECT_EQ(actions, 2) << "a tap on the row outside the button";

    const auto centre = cell->button->bounds().mid();
    // The touch starts in the middle of the button and is lifted 300 points lower, outside its
    // bounds, which must cancel the action and also clear the highlight.
    pf::test::simulateTouch(cell->button, {centre, {centre.x, centre.y + 300}});
    EXPECT_EQ(actions, 2) << "released outside";
    EXPECT_FALSE(cell->button->isHighlighted());
}

// Uses the read-only mode, the state in which a form would be most expected to block its rows.
// Running the action must also leave the form's data unmarked, since a command is not an edit.
TEST_F(ActionButtonRowTest, theButtonRunsInEveryStateOfAnEditableForm) {
    auto form = std::make_shared<Screen<NFBEditableTableViewController>>(pf::UITableViewStyle::grouped);
    form->setState(NFBStateMode::readOnlyMode());
    show(form, {section({row(Style::circle())})});
    EXPECT_TRUE(pf::test::tapButton(cellAt<NFBActionButtonCell>(*form, 0)->button));
    EXPECT_EQ(actions, 1);
    EXPECT_FALSE(form->dataHasChanged()) << "no change mark";
}

// Table of what a style draws for a given main colour, normal and inverted. Filled styles
// (rounded, circle) swap background and title when inverted and have a dark veil. Border styles
// keep a clear background and turn title and border white instead. The style none draws just a
// coloured title.
TEST_F(ActionButtonRowTest, eachStyleDrawsFromTheMainColour) {
    const auto veil = pf::UIColor::black().withAlphaComponent(0.2);
    const auto red = pf::UIColor::red();
    const auto white = pf::UIColor::white();
    const auto clear = pf::UIColor::clear();
    struct Case {
        Style style;
        bool inverted;
        pf::CGFloat radius;
        bool clips;
        pf::CGFloat borderWidth;
        pf::UIColor background;
        pf::UIColor title;
        pf::UIColor overlay;
    };
    // The round styles give 22 because the button is 44 high and the radius is half the height;
    // the other radii are the number given to the style.
    const Case cases[] = {
        {Style::rounded(6), false, 6, true, 0, red, white, veil},
        {Style::rounded(6), true, 6, true, 0, white, red, veil},
        {Style::border(5, 2), false, 5, true, 2, clear, red, clear},
        {Style::border(5, 2), true, 5, true, 2, clear, white, clear},
        {Style::borderCircle(3), false, 22, true, 3, clear, red, clear},
        {Style::none(), false, 0, false, 0, clear, red, clear},
        {Style::circle(), false, 22, true, 0, red, white, veil},
        {Style::circle(), true, 22, true, 0, white, red, veil},
    };
    for (const auto& c : cases) {
        auto button = pf::UIView::make<NFBActionButton>(pf::Rect(0, 0, 120, 44));
        // Called by hand because no nib loads this button.
        button->awakeFromNib();
        button->style = c.style;
        button->mainColor = red;
        // Style, colour and inversion are all in place before the layout below, which draws them
        // together.
        button->colorInverted = c.inverted;
        button->setTitle("Go", pf::UIControlState::normal);
        button->layoutIfNeeded();
        // Names the failing case by the number of its style kind, since every case runs through
        // the same expectations.
        const std::string name =
            std::to_string(static_cast<int>(c.style.kind())) + (c.inverted ? " inverted" : "");
        EXPECT_EQ(button->layer()->cornerRadius(), c.radius) << name;
        EXPECT_EQ(button->clipsToBounds(), c.clips) << name;
        EXPECT_EQ(button->layer()->borderWidth(), c.borderWidth) << name;
        // The border colour has no visible meaning at width 0, so it is compared for the border
        // styles alone.
        if (c.borderWidth > 0) {
            EXPECT_EQ(button->layer()->borderColor(), c.inverted ? white : red) << name;
        }
        EXPECT_EQ(button->backgroundColor(), c.background) << name;
        EXPECT_EQ(button->titleLabel()->textColor(), c.title) << name;
        // An overlay without a background colour counts as clear, so styles that never set one
        // match the table.
        EXPECT_EQ(button->selectedLayer()->backgroundColor().value_or(clear), c.overlay) << name;
    }
}

// Two rules for a button that changes style: assigning a style draws nothing until a layout, and a
// new style overwrites just the properties it uses.
TEST_F(ActionButtonRowTest, aStyleShowsAtTheNextLayoutAndWhatItKeepsSurvivesReuse) {
    auto button = pf::UIView::make<NFBActionButton>(pf::Rect(0, 0, 120, 44));
    button->awakeFromNib();
    button->style = Style::border(4, 2);
    button->mainColor = pf::UIColor::red();
    EXPECT_EQ(button->layer()->borderWidth(), 0) << "nothing drawn before a layout";
    button->layoutIfNeeded();
    EXPECT_EQ(button->layer()->borderWidth(), 2);

    button->style = Style::rounded(8);
    // After a finished layout, layoutIfNeeded has work only if another was requested, so the test
    // asks for one before it reads the new style.
    button->setNeedsLayout();
    button->layoutIfNeeded();
    EXPECT_EQ(button->layer()->cornerRadius(), 8);
    // The width 2 and the red come from border(4, 2); rounded(8) changes the radius from 4 to 8
    // and leaves both alone. Code that reuses a button for another style has to expect this.
    EXPECT_EQ(button->layer()->borderWidth(), 2) << "rounded keeps the border it found";
    EXPECT_EQ(button->layer()->borderColor(), pf::UIColor::red());
}

// Guards the title colour of an inverted filled button, whose background is white: if the end of a
// touch put back the normal white title, the text would vanish.
TEST_F(ActionButtonRowTest, anInvertedRoundedButtonKeepsItsTitleColourThroughATouch) {
    auto cell = showRows({row(Style::rounded(4), pf::UIColor::red())});
    auto button = cell->button;
    button->colorInverted = true;
    button->setNeedsLayout();
    // The inverted look has to be on screen before the touch, otherwise the two assertions below
    // would compare the normal colours.
    button->layoutIfNeeded();
    ASSERT_EQ(button->titleLabel()->textColor(), pf::UIColor::red());
    ASSERT_EQ(button->backgroundColor(), pf::UIColor::white());

    EXPECT_TRUE(pf::test::tapButton(button));
    // One second is well past the fade of 0.1 seconds, so the colours are read after the touch has
    // fully settled.
    clock.advance(1);
    EXPECT_EQ(button->titleLabel()->textColor(), pf::UIColor::red()) << "not white on white after the touch";
    EXPECT_EQ(button->selectedLayer()->backgroundColor(), pf::UIColor::black().withAlphaComponent(0.2));
    EXPECT_EQ(actions, 1);
}

// Half the height is taken again at each layout: 44 gives 22, then 30 gives 15.
TEST_F(ActionButtonRowTest, roundEndsFollowTheHeightAtEachLayout) {
    auto button = pf::UIView::make<NFBActionButton>(pf::Rect(0, 0, 120, 44));
    button->awakeFromNib();
    button->style = Style::circle();
    button->layoutIfNeeded();
    EXPECT_EQ(button->layer()->cornerRadius(), 22);
    // Changing the size is enough to bring on a layout, so no setNeedsLayout is needed here.
    button->setFrame(pf::Rect(0, 0, 120, 30));
    button->layoutIfNeeded();
    EXPECT_EQ(button->layer()->cornerRadius(), 15);
}

// The colour is looked up in two steps: the row's own colour if it has one, otherwise the shared
// main colour that the fixture set to green.
TEST_F(ActionButtonRowTest, withoutMainColourTheButtonDrawsInTheLibrarysMainColour) {
    auto cell = showRows({row(Style::circle())});
    cell->button->layoutIfNeeded();
    EXPECT_EQ(cell->button->backgroundColor(), pf::UIColor::green());
    auto coloured = showRows({row(Style::circle(), pf::UIColor::blue())});
    // Asks for a layout outright, so the blue is drawn whether or not the button was laid out
    // before with another colour.
    coloured->button->setNeedsLayout();
    coloured->button->layoutIfNeeded();
    EXPECT_EQ(coloured->button->backgroundColor(), pf::UIColor::blue());
}

// Shows the two forms of the fading effect. A filled button keeps its own alpha at 1 and brings up
// the veil over it; a button without filling has no veil to show and lowers its own alpha to 0.7.
TEST_F(ActionButtonRowTest, fadingVeilsFilledStylesAndDimsTheOthers) {
    auto filled = row(Style::rounded(4));
    auto outlined = row(Style::none());
    show(screen, {section({filled, outlined})});
    auto veiled = cellAt<NFBActionButtonCell>(*screen, 0)->button;
    auto dimmed = cellAt<NFBActionButtonCell>(*screen, 1)->button;

    veiled->setHighlighted(true);
    // The alpha already has its final value while the animation is just recorded, so value and
    // duration can both be read at once.
    EXPECT_EQ(veiled->selectedLayer()->alpha(), 1);
    auto fade = animationOf(veiled->selectedLayer(), "alpha");
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->duration, 0.1);
    EXPECT_EQ(veiled->alpha(), 1);
    veiled->setHighlighted(false);
    EXPECT_EQ(veiled->selectedLayer()->alpha(), 0);

    const auto centre = dimmed->bounds().mid();
    pf::test::simulateTouch(dimmed, {centre, {centre.x, centre.y + 300}});
    // The recorder also holds the animations of the veiled button above, so the loop picks out the
    // changes that belong to the dimmed one.
    const auto& records = pf::AnimationRecorder::shared().records();
    std::vector<double> alphas;
    for (const auto& record : records) {
        // A dynamic_cast to const void* gives the address of the complete object, so the lookup
        // does not depend on which base class the pointer is typed as.
        if (auto change = record.change(dynamic_cast<const void*>(dimmed.get()), "alpha")) {
            alphas.push_back(std::get<double>(change->to));
            EXPECT_EQ(record.duration, 0.1);
        }
    }
    // Leaving the button already brings alpha back to 1.0, and lifting the finger sets 1.0 once
    // more, hence three entries and not two.
    EXPECT_EQ(alphas, (std::vector<double>{0.7, 1.0, 1.0})) << "down, dragged out, lifted outside";
    EXPECT_EQ(actions, 0);
}

// The zoom replaces the fading: the button shrinks to 95 percent and its alpha stays at 1.
TEST_F(ActionButtonRowTest, zoomShrinksWithASpringAndComesBack) {
    auto cell = showRows({row(Style::border(4, 1))});
    auto button = cell->button;
    button->selectionStyle = NFBActionButtonSelectionStyle::zoom;
    button->setHighlighted(true);
    EXPECT_EQ(button->transform(), pf::AffineTransform::scale(0.95, 0.95));
    auto spring = animationOf(button, "transform");
    ASSERT_NE(spring, nullptr);
    EXPECT_EQ(spring->kind, pf::AnimationRecord::Kind::spring);
    EXPECT_EQ(spring->duration, 0.2);
    EXPECT_EQ(spring->damping, 0.5);
    EXPECT_EQ(spring->velocity, 0.8);
    // Compares the whole option set, so adding any other option fails too. Allowing user
    // interaction keeps the button touchable while the spring still moves.
    EXPECT_EQ(spring->options, static_cast<std::uint64_t>(pf::UIViewAnimationOptions::allowUserInteraction));
    EXPECT_EQ(button->alpha(), 1) << "no fading";
    button->setHighlighted(false);
    EXPECT_EQ(button->transform(), pf::AffineTransform::scale(1, 1));
}

TEST_F(ActionButtonRowTest, noSelectionStyleShowsNothingButStillActs) {
    auto cell = showRows({row(Style::rounded(4))});
    cell->button->selectionStyle = NFBActionButtonSelectionStyle::none;
    // Cleared after the cell is shown, so that animations from showing it are not mistaken for a
    // reaction to the tap.
    pf::AnimationRecorder::shared().clear();
    EXPECT_TRUE(pf::test::tapButton(cell->button));
    EXPECT_TRUE(pf::AnimationRecorder::shared().records().empty());
    EXPECT_EQ(cell->button->selectedLayer()->alpha(), 0);
    EXPECT_EQ(actions, 1);
}

// Both failures are programming errors thrown at set-up: a row of the wrong class, and a cell that
// lacks the stacks it fills.
TEST_F(ActionButtonRowTest, theCellRefusesAnotherRowClassAndNeedsItsTextStacks) {
    show(screen, {section({std::make_shared<TestRow>("Plain")})});
    // Made directly and not from its nib, so its stacks are not connected and even a row of the
    // right class is refused.
    auto cell = pf::UIView::make<NFBActionButtonCell>();
    EXPECT_THROW(cell->setup(std::make_shared<TestRow>("Plain"), screen, false), pf::ProgrammingError);
    EXPECT_THROW(cell->setup(row(Style::none()), screen, false), pf::ProgrammingError) << "no stacks";
}

// Walks through the four situations in order: no views, two showing, one hidden and both hidden.
// The third one matters most, since a single visible view must keep the stack from counting as
// empty.
TEST_F(ActionButtonRowTest, aStackIsEmptyWhenNothingArrangedInItShows) {
    auto made = pf::UIView::make<pf::UIStackView>();
    auto& stack = *made;
    EXPECT_TRUE(nfb::isEmpty(stack));
    auto a = pf::UIView::make();
    auto b = pf::UIView::make();
    stack.addArrangedSubview(a);
    stack.addArrangedSubview(b);
    EXPECT_FALSE(nfb::isEmpty(stack));
    a->setHidden(true);
    EXPECT_FALSE(nfb::isEmpty(stack));
    b->setHidden(true);
    EXPECT_TRUE(nfb::isEmpty(stack));
}

}  // namespace
}  // namespace nfbtest
