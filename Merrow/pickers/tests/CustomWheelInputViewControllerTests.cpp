/*
 * Drives a wheel input screen through view layout, simulated wheel turns and bar taps, and checks
 * what its two closures receive. The fixture places the loaded screen at the bottom of a window
 * and records the selections handed to the format closure in `formatted` and to the send closure
 * in `sent`. A turn updates the current selection and formats it for the bar; a tap sends that
 * same selection. Further tests cover start values off the rows, cleared closures, views that
 * outlive their screen, and scene registration.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/chatinputs/tests/ChatThemeFixture.hpp"
#include "Merrow/pickers/OVCustomWheelInputViewController.hpp"
#include "Merrow/theme/MerrowBundle.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/ResourceRegistry.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/ui/controllers/UIStoryboard.hpp"
#include "platform/ui/core/UIScreen.hpp"
#include "platform/ui/core/UIWindow.hpp"
#include "platform/ui/core/ViewTreeDump.hpp"

namespace {

using Screen = OVCustomWheelInputViewController;
using Selection = Screen::Selection;
using Item = std::shared_ptr<NFBSimpleObject>;

// Rows whose ids and titles are the given texts.
NKPickerColumn::Items rows(const std::vector<std::string>& ids) {
    NKPickerColumn::Items items;
    for (const auto& id : ids) {
        items.push_back(std::make_shared<NFBSimpleObject>(id, id));
    }
    return items;
}

std::string joined(const Selection& ids) {
    std::string text;
    for (const auto& id : ids) {
        text += (text.empty() ? "" : ":") + id;
    }
    return text;
}

class CustomWheelInputTest : public pf::test::VirtualClockTest {
protected:
    std::shared_ptr<OVAppearance> theme = ov::test::installTheme();
    std::shared_ptr<pf::UIWindow> window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, 375, 667});
    std::vector<Selection> sent;
    std::vector<Selection> formatted;

    CustomWheelInputTest() {
        pf::UIScreen::main().setBounds({0, 0, 375, 667});
        window->makeKeyAndVisible();
    }

    // Hours 0-3 (no wrap) and minutes 0-59 (wrap-around), as the duration keyboard builds them.
    static NKOverlayPicker::Columns hoursAndMinutes(std::optional<std::string> hour,
                                                    std::optional<std::string> minute) {
        std::vector<std::string> minutes;
        for (int m = 0; m < 60; ++m) {
            minutes.push_back(std::to_string(m));
        }
        // The unit text is captured by value because the returned closure outlives this call;
        // every row of a column gets the same unit.
        auto unit = [](std::string text) {
            return [text](const Item&) -> std::optional<std::string> { return text; };
        };
        return {std::make_shared<NKPickerColumn>(unit("h"), 95, rows({"0", "1", "2", "3"}), hour, false),
                std::make_shared<NKPickerColumn>(unit("min"), 95, rows(minutes), minute, true)};
    }

    // A loaded screen at the bottom of the window.
    std::shared_ptr<Screen> shown(NKOverlayPicker::Columns columns, Selection start) {
        auto screen = Screen::controller(
            std::move(columns), std::move(start),
            [this](const Selection& ids) {
                formatted.push_back(ids);
                return joined(ids);
            },
            [this](const Selection& ids) { sent.push_back(ids); });
        // The first call to view() loads the screen, and that load already formats the start
        // selection once.
        auto view = screen->view();
        // 667 - 272 puts the top edge at 395; the 272 points split into 216 for the wheel and 56
        // for the bar.
        view->setFrame(pf::Rect{0, 667 - 272, 375, 272});
        window->addSubview(view);
        window->layoutIfNeeded();
        return screen;
    }

    // The overlay holds its picker weakly, so the result is null unless the picker is alive; a
    // test that needs it past the screen keeps the returned pointer.
    static std::shared_ptr<pf::UIPickerView> wheel(Screen& screen) {
        return screen.overlayPickerView->picker.lock();
    }
    static std::optional<std::string> barText(Screen& screen) { return screen.button->label->text(); }
};

TEST_F(CustomWheelInputTest, theFactoryStoresItsArgumentsWithoutLoadingTheView) {
    auto columns = hoursAndMinutes("1", "30");
    auto screen = Screen::controller(columns, {"1", "30"}, joined, nullptr);
    EXPECT_FALSE(screen->isViewLoaded());
    EXPECT_EQ(screen->pickerModel, columns);
    EXPECT_EQ(screen->currentSelection, (Selection{"1", "30"}));
    EXPECT_TRUE(screen->formatOutputClosure);
    EXPECT_FALSE(screen->sendClosure);
    EXPECT_FALSE(screen->placeHolder);
    // The bar's button appears only with the loaded view, whereas the overlay for the wheel exists
    // already.
    EXPECT_FALSE(screen->button);
    ASSERT_TRUE(screen->overlayPickerView);
    EXPECT_EQ(screen->storyboard()->name(), "InputPicker");
}

TEST_F(CustomWheelInputTest, theLoadedScreenShowsTheWheelOverTheBarWithTheStartSelection) {
    auto screen = shown(hoursAndMinutes("2", "45"), {"2", "45"});
    EXPECT_EQ(formatted, (std::vector<Selection>{{"2", "45"}})) << "formatted once at load";
    EXPECT_EQ(barText(*screen), "2:45");
    auto picker = wheel(*screen);
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->selectedRowInComponent(0), 2);
    // The minute wheel wraps around, so its row number is a virtual one; the id under the wheel is
    // compared instead of a row index.
    EXPECT_EQ(screen->overlayPickerView->selectedRows().at(1)->id, "45");

    // The wheel fills the upper container and the bar the lower one.
    EXPECT_EQ(screen->overlayPickerView->superview().get(), screen->pickerPlaceholder.lock().get());
    EXPECT_EQ(screen->button->superview().get(), screen->inputPlaceHolder.lock().get());
    EXPECT_EQ(screen->overlayPickerView->frame(), (pf::Rect{0, 0, 375, 216}));
    EXPECT_EQ(screen->button->frame(), (pf::Rect{0, 0, 375, 56}));
    EXPECT_EQ(pf::ViewTreeDump::line(*screen->pickerPlaceholder.lock()), "UIView (0 0 375 216)");
    EXPECT_EQ(pf::ViewTreeDump::line(*screen->inputPlaceHolder.lock()), "UIView (0 216 375 56)");
    EXPECT_EQ(screen->button->label->textColor(), theme->mainTintColor) << "the bar's default colour";
}

TEST_F(CustomWheelInputTest, aTapBeforeAnyTurnSendsTheStartSelectionEvenOneNotAmongTheRows) {
    // "7" is outside hours 0-3 while "5" is a valid minute, so only the hour wheel falls back to
    // its first row. The bar and the tap use the stored selection, not the wheel's rows.
    auto screen = shown(hoursAndMinutes("7", "5"), {"7", "5"});
    EXPECT_EQ(wheel(*screen)->selectedRowInComponent(0), 0) << "the wheel stays on its first row";
    EXPECT_EQ(barText(*screen), "7:5");
    ASSERT_TRUE(pf::test::tapButton(screen->button->fakeButton));
    EXPECT_EQ(sent, (std::vector<Selection>{{"7", "5"}}));
}

TEST_F(CustomWheelInputTest, eachTurnSendsEveryColumnsRowInOrderAsTheBarShowsIt) {
    auto screen = shown(hoursAndMinutes("0", "10"), {"0", "10"});
    auto picker = wheel(*screen);

    // The wrap-around minute wheel: any virtual row maps back onto its item.
    const long minuteRow = picker->selectedRowInComponent(1) + 7;
    // Starting on minute 10, seven rows further is minute 17, whichever repetition of the 60 rows
    // the wheel rests in.
    pf::test::simulateUserSelect(picker, minuteRow, 1);
    EXPECT_EQ(screen->currentSelection, (Selection{"0", "17"}));
    EXPECT_EQ(barText(*screen), "0:17");

    pf::test::simulateUserSelect(picker, 3, 0);
    EXPECT_EQ(barText(*screen), "3:17") << "a turn of one column reports all of them";
    ASSERT_TRUE(pf::test::tapButton(screen->button->fakeButton));
    ASSERT_TRUE(pf::test::tapButton(screen->button->fakeButton));
    EXPECT_EQ(sent, (std::vector<Selection>{{"3", "17"}, {"3", "17"}}));
    // The two taps add no entry here: a tap sends the stored selection without formatting it
    // again.
    EXPECT_EQ(formatted, (std::vector<Selection>{{"0", "10"}, {"0", "17"}, {"3", "17"}}))
        << "once at load and once per turn, on the selection that is sent";
}

TEST_F(CustomWheelInputTest, withoutClosuresTheTurnClearsTheBarAndTheTapIsIgnored) {
    auto screen = shown(hoursAndMinutes("1", "1"), {"1", "1"});
    // The closures are removed after loading, when the bar already reads "1:1", so the cleared
    // text can only come from the turn.
    screen->formatOutputClosure = nullptr;
    screen->sendClosure = nullptr;
    pf::test::simulateUserSelect(wheel(*screen), 2, 0);
    EXPECT_EQ(screen->currentSelection, (Selection{"2", "1"}));
    EXPECT_EQ(barText(*screen), std::nullopt);
    EXPECT_TRUE(pf::test::tapButton(screen->button->fakeButton));
    EXPECT_TRUE(sent.empty());
}

TEST_F(CustomWheelInputTest, theWheelAndTheBarDoNothingOnceTheScreenIsGone) {
    auto screen = shown(hoursAndMinutes("1", "1"), {"1", "1"});
    auto picker = wheel(*screen);
    auto bar = screen->button;
    auto overlay = screen->overlayPickerView;
    // The bar and the overlay move into the window on their own, so they remain in a live view
    // tree after the screen's view is detached.
    screen->view()->removeFromSuperview();
    window->addSubview(bar);
    window->addSubview(overlay);
    // Drops the test's pointer to the screen. The recording closures capture the fixture, which
    // lives on, so a late call would show up in the vectors.
    screen.reset();
    pf::test::simulateUserSelect(picker, 3, 0);
    EXPECT_EQ(formatted.size(), 1u);
    bar->sendClosure();
    EXPECT_TRUE(sent.empty());
}

TEST_F(CustomWheelInputTest, aRowWithoutAnIdStopsTheProgramWhenSelected) {
    auto noId = std::make_shared<NFBSimpleObject>("x", "x");
    // Loading works because the start row "a" has an id; only moving to the second row makes the
    // screen need the missing one.
    noId->id = std::nullopt;
    auto screen = shown({std::make_shared<NKPickerColumn>(NKPickerColumn::Items{rows({"a"}).front(), noId},
                                                          std::string("a"))},
                        {"a"});
    EXPECT_THROW(pf::test::simulateUserSelect(wheel(*screen), 1, 0), pf::ProgrammingError);
}

TEST_F(CustomWheelInputTest, theSceneJoinsTheScenesAlreadyInTheStoryboard) {
    auto bundle = ov::MerrowBundle();
    pf::UIStoryboard::Definition other;
    other.scenes["DateInputViewController"] = {
        [] { return std::make_shared<pf::UIViewController>(); }, {}, {}};
    // Registered first under the same bundle and name, so registerScene() has to add its scene to
    // an existing storyboard rather than replace it.
    pf::UIStoryboard::registerStoryboard(bundle->name(), "InputPicker", other);
    Screen::registerScene();
    auto storyboard = pf::UIStoryboard::open("InputPicker", bundle);
    EXPECT_TRUE(storyboard->instantiateViewController("DateInputViewController"));
    EXPECT_TRUE(std::dynamic_pointer_cast<Screen>(
        storyboard->instantiateViewController("CustomWheelInputViewController")));
}

}  // namespace
