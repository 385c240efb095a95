/*
 * Drives one chat row cell that carries a button, from loading out of its nib to what a tap
 * reports. The fixture places one theme object in the shared appearance manager; a test alters
 * that theme first, then calls load(), then setup() with some content and the recording delegate.
 * Results are read from the cell's public views, from pixels of a rendered picture, from the
 * recorded animations and from the ids that reach the delegate. The last tests cover a delegate
 * that is released early, content of the wrong kind, and a button that outlives its cell.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Merrow/bubbles/OVBubbleResources.hpp"
#include "Merrow/bubbles/OVButtonCell.hpp"
#include "Merrow/theme/MerrowBundle.hpp"
#include "Merrow/theme/OVAppearance.hpp"
#include "Merrow/theme/OVAppearanceManager.hpp"
#include "platform/render/ViewRenderer.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/testkit/ui/PixelChecks.hpp"
#include "platform/testkit/ui/TouchDriver.hpp"
#include "platform/ui/core/AnimationRecorder.hpp"
#include "platform/ui/core/ViewTreeDump.hpp"
#include "platform/ui/lists/UINib.hpp"

namespace {

// Records the message id of each button press, in order. The other callbacks are empty because the
// interface demands them and no test here looks at them.
struct Presses : OVChatCellDelegate {
    std::vector<std::string> buttons;
    void failedIconPressed(const std::string&) override {}
    void gprdPressed(const std::string&, const std::shared_ptr<pf::UIView>&) override {}
    void chatCellTextViewWillInteractWithURL() override {}
    void chatButtonPressed(const std::string& messageId) override { buttons.push_back(messageId); }
};

class ButtonCellTest : public pf::test::VirtualClockTest {
protected:
    // Member initialisers run before this body, so theme already exists here. The manager and the
    // tests share the one object, which is why a test can still change colours after construction.
    ButtonCellTest() { OVAppearanceManager::shared()->appearance = theme; }

    std::shared_ptr<OVButtonCell> load() {
        // The nib has to be registered before it can be found by name on the next line.
        ov::registerBubbleResources();
        auto nib = pf::UINib::named(OVButtonCell::kNibName, ov::MerrowBundle());
        EXPECT_TRUE(nib.has_value());
        auto views = nib->instantiate();
        auto cell = std::dynamic_pointer_cast<OVButtonCell>(views.at(0));
        EXPECT_NE(cell, nullptr);
        cell->setFrame(pf::Rect(0, 0, 320, 60));
        // Lays the row out at once, so its subviews have real sizes before a test touches them.
        cell->layoutIfNeeded();
        return cell;
    }

    // Content for tests that do not care about the button title, which is always "End" here.
    static OVMessageContent endBot(std::string text) {
        return OVMessageContent::EndBot{std::move(text), "End"};
    }

    std::shared_ptr<OVAppearance> theme =
        OVAppearance::defaultAppearance(pf::UIColor::blue(), pf::UIColor::green());
    std::shared_ptr<Presses> presses = std::make_shared<Presses>();
};

TEST_F(ButtonCellTest, showsTheTextInTheThemesColoursAndNeverTheButtonTitle) {
    // The colours are set before load(), so they are in place whether the cell reads them while
    // loading or in setup().
    theme->endBotButtonColor = pf::UIColor::red();
    theme->endBotButtonTextColor = pf::UIColor::white();
    auto cell = load();
    cell->setup("m1", OVBubbleLayoutContext(true, false),
                OVMessageContent::EndBot{"Thanks for chatting", "Close"}, std::nullopt, "note", false,
                presses);
    EXPECT_EQ(cell->customText->text(), "Thanks for chatting");
    EXPECT_EQ(cell->customText->font(), theme->strongFont(17));
    EXPECT_EQ(cell->customText->backgroundColor(), pf::UIColor::clear());
    EXPECT_EQ(cell->backgroundImageView->ownTintColor(), pf::UIColor::red());
    EXPECT_EQ(cell->customText->textColor(), pf::UIColor::white());
    // The dump covers the whole view tree, so this catches the title in whichever subview it might
    // appear, not just in customText.
    EXPECT_EQ(pf::ViewTreeDump::dump(*cell).find("Close"), std::string::npos);
    EXPECT_EQ(cell->gprd, "note");
}

TEST_F(ButtonCellTest, theRowIsARoundedBackgroundInTheButtonColour) {
    theme->endBotButtonColor = pf::UIColor::red();
    auto cell = load();
    cell->setup("m1", OVBubbleLayoutContext(), endBot("Bye"), std::nullopt, std::nullopt, false, presses);
    cell->layoutIfNeeded();
    ASSERT_TRUE(cell->backgroundImageView->image().has_value());
    // Scale 2 gives two pixels per point, which the at helper below has to allow for.
    auto picture = pf::ViewRenderer::image(*cell, 2);
    ASSERT_TRUE(picture);
    // The picture shows the whole cell, so the container's bounds are converted to the cell's
    // coordinates before points are picked from them.
    const pf::Rect box = cell->container->convert(cell->container->bounds(), cell.get());
    // Keeps the middle of the row well away from its rounded ends, so the samples below test
    // different things.
    ASSERT_GT(box.size.width, 100);
    // Takes a position in points and reads the matching pixel: x = 160 becomes pixel column 320.
    auto at = [&](pf::CGFloat x, pf::CGFloat y) {
        return pf::test::pixelAt(*picture, static_cast<int>(x * 2), static_cast<int>(y * 2));
    };
    const auto red = pf::test::rgba(pf::UIColor::red());
    // Two samples on the straight left and top edges must be red, while the one a point in from
    // the corner must not. With a radius of 10, that corner point lies 9 times the root of 2,
    // about 12.7, from the arc's centre and so outside the fill.
    EXPECT_TRUE(pf::test::near(at(box.minX() + 4, box.midY()), red));
    EXPECT_TRUE(pf::test::near(at(box.midX(), box.minY() + 1), red));
    EXPECT_FALSE(pf::test::near(at(box.minX() + 1, box.minY() + 1), red));
}

TEST_F(ButtonCellTest, themeWithoutEndButtonColoursLeavesThemUnset) {
    theme->endBotButtonColor.reset();
    theme->endBotButtonTextColor.reset();
    auto cell = load();
    // setup() is not called in this test, so these are the values the cell has straight after
    // loading.
    EXPECT_FALSE(cell->backgroundImageView->ownTintColor().has_value());
    // A label given no colour shows the platform's default.
    EXPECT_EQ(cell->customText->textColor(), pf::UIView::make<pf::UILabel>()->textColor());
}

TEST_F(ButtonCellTest, holdingTheButtonDimsTheRowAndATapReportsTheLatestId) {
    auto cell = load();
    // Two setups in a row stand for a reused row: the second text and the second id must replace
    // the first.
    cell->setup("first", OVBubbleLayoutContext(), endBot("Bye"), std::nullopt, std::nullopt, false, presses);
    cell->setup("second", OVBubbleLayoutContext(), endBot("Bye again"), std::nullopt, std::nullopt, false,
                presses);
    EXPECT_EQ(cell->customText->text(), "Bye again");

    auto& recorder = pf::AnimationRecorder::shared();
    cell->customButton->setHighlighted(true);
    // The alpha reads 0.3 straight away although the clock has not moved, so the fade itself can
    // only be seen through the recorder.
    EXPECT_DOUBLE_EQ(cell->container->alpha(), 0.3);
    auto* dim = recorder.lastTouching(cell->container, "alpha");
    ASSERT_NE(dim, nullptr);
    EXPECT_DOUBLE_EQ(dim->duration, 0.2);
    cell->customButton->setHighlighted(false);
    EXPECT_DOUBLE_EQ(cell->container->alpha(), 1.0);
    EXPECT_DOUBLE_EQ(recorder.lastTouching(cell->container, "alpha")->duration, 0.2);

    EXPECT_TRUE(pf::test::tapButton(cell->customButton));
    // The comparison with a one-element list proves two things: the id "first" is gone, and one
    // tap reports once even after two setups.
    EXPECT_EQ(presses->buttons, std::vector<std::string>{"second"});
    // The tap highlights the button on its way, so the dimming must be undone again by the end.
    EXPECT_DOUBLE_EQ(cell->container->alpha(), 1.0);
}

TEST_F(ButtonCellTest, tapAfterTheDelegateWentDoesNothing) {
    auto cell = load();
    cell->setup("m", OVBubbleLayoutContext(), endBot("Bye"), std::nullopt, std::nullopt, false, presses);
    // Drops the fixture's reference to the delegate while the cell is still set up with it. The
    // check is then that a tap gets through without a delegate to receive it.
    presses.reset();
    EXPECT_TRUE(pf::test::tapButton(cell->customButton));
}

TEST_F(ButtonCellTest, otherContentIsAProgrammingError) {
    auto cell = load();
    // A try block is used in place of EXPECT_THROW because the message text is compared too. Any
    // other exception type escapes it and fails the test.
    try {
        cell->setup("m", OVBubbleLayoutContext(), OVMessageContent::text("Hi"), std::nullopt, std::nullopt,
                    false, presses);
        FAIL() << "no error";
    } catch (const pf::ProgrammingError& error) {
        EXPECT_STREQ(error.what(), "not expected case for button cell");
    }
}

TEST_F(ButtonCellTest, highlightObservationEndsWithTheCell) {
    auto cell = load();
    // Holding the button separately keeps it alive after the cell has gone.
    auto button = cell->customButton;
    // Watches the cell without owning it. If a handler on the button held the cell strongly, the
    // cell would survive the reset below and expired() would be false.
    std::weak_ptr<OVButtonCell> gone = cell;
    cell.reset();
    EXPECT_TRUE(gone.expired());
    button->setHighlighted(true);  // no handler left to call
}

}  // namespace
