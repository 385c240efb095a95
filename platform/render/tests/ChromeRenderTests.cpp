// What the window shows around the screens is drawn: toolbars, action sheets, popovers'
// arrows and the physical keyboard's panel.
#include <gtest/gtest.h>

#include "platform/render/ViewRenderer.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/PixelChecks.hpp"
#include "platform/ui/controllers/UIAlertController.hpp"
#include "platform/ui/controllers/UIBarButtonItem.hpp"
#include "platform/ui/controllers/UIPopoverPresentationController.hpp"
#include "platform/ui/controllers/UIToolbar.hpp"
#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/controls/UIVisualEffectView.hpp"
#include "platform/ui/core/UIScreen.hpp"
#include "platform/ui/core/UITextField.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace pf {
namespace {

using test::near;
using test::pixelAt;
using test::Rgba;

// Two pixels per point, so a probe at a fractional point can pick out a single pixel row.
constexpr double kScale = 2;
constexpr Rgba kGreen{0, 255, 0, 255};

// Puts a plain green root view in a 320 by 480 window, so a probe that isn't green has hit
// something drawn over it. The picture is made on the first at() and kept; a test that changes
// views after that must call redraw() before it probes again.
class ChromeRenderTest : public test::VirtualClockTest {
protected:
    ChromeRenderTest() {
        // The screen's bounds are set first because the window takes its frame from them.
        UIScreen::main().setBounds(Rect{0, 0, 320, 480});
        window = std::make_shared<UIWindow>(UIScreen::main().bounds());
        window->makeKeyAndVisible();
        root = std::make_shared<UIViewController>();
        window->setRootViewController(root);
        root->view()->setBackgroundColor(UIColor::green());
    }

    // The window drawn; the pixel under a window point.
    Rgba at(Point point) {
        // Layout runs on every call, but the picture is made only when none is kept, so after a
        // change frames can be newer than the pixels.
        window->layoutIfNeeded();
        if (!picture) {
            picture = ViewRenderer::image(*window, kScale, true);
        }
        // The cast cuts off the fraction: y 436.2 becomes 872.4 and then pixel row 872.
        return pixelAt(*picture, static_cast<int>(point.x * kScale), static_cast<int>(point.y * kScale));
    }
    void redraw() { picture.reset(); }

    // Whether any pixel of the window's `rect` differs from `colour` by more than a little.
    bool marked(const Rect& rect, const Rgba& colour) {
        // Called for its side effect: it fills `picture`, which the loops below read directly.
        at(rect.origin);
        // The far edges are left out, so a rectangle at y 440 with height 36 scans rows 880 to
        // 951. An empty rectangle scans nothing and gives false.
        for (int y = static_cast<int>(rect.minY() * kScale); y < static_cast<int>(rect.maxY() * kScale);
             ++y) {
            for (int x = static_cast<int>(rect.minX() * kScale); x < static_cast<int>(rect.maxX() * kScale);
                 ++x) {
                if (!near(pixelAt(*picture, x, y), colour, 24)) {
                    return true;
                }
            }
        }
        return false;
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIViewController> root;
    std::optional<UIImage> picture;
};

}  // namespace

TEST_F(ChromeRenderTest, aToolbarDrawsItsBackgroundHairlineAndItems) {
    auto toolbar = UIView::make<UIToolbar>(Rect{0, 436, 320, 44});
    toolbar->barTintColor = UIColor::red();
    auto item = std::make_shared<UIBarButtonItem>("Done", UIBarButtonItemStyle::done, nullptr, std::nullopt);
    item->tintColor = UIColor::blue();
    // The flexible space comes first and takes the spare width, which pushes the item to the right
    // end.
    toolbar->setItems(
        {std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::flexibleSpace, nullptr, std::nullopt),
         item});
    root->view()->addSubview(toolbar);
    EXPECT_TRUE(near(at({20, 460}), test::rgba(UIColor::red())));
    // The toolbar starts at pixel row 872, and 436.2 lands on that very row.
    EXPECT_TRUE(near(at({20, 436.2}), test::rgba(UIColor::withWhite(0.7)), 24)) << "the hairline on top";
    EXPECT_TRUE(near(at({20, 430}), kGreen));
    window->layoutIfNeeded();
    // Item frames are in the toolbar's own coordinates; adding its y of 436 makes them window
    // coordinates. Index 1 is the titled item, after the space.
    const Rect done = toolbar->itemViews()[1]->frame().offsetBy(0, 436);
    EXPECT_TRUE(marked(done, test::rgba(UIColor::red()))) << "the item's title is drawn";
    // The strip begins 4 points below the toolbar's top, so the hairline can't count as a mark.
    EXPECT_FALSE(marked(Rect{10, 440, 100, 36}, test::rgba(UIColor::red()))) << "nothing where the space is";

    // Resting on the window's bottom safe area, the toolbar's background fills that too.
    window->setSafeAreaInsets({0, 0, 20, 0});
    // The toolbar now ends at 460, exactly where the 20-point inset begins, so the probe at 470
    // lies outside its own frame.
    toolbar->setFrame(Rect{0, 416, 320, 44});
    toolbar->setNeedsLayout();
    redraw();
    EXPECT_TRUE(near(at({20, 470}), test::rgba(UIColor::red())));
}

TEST_F(ChromeRenderTest, theKeyboardPanelIsDrawnOverTheScreenWhenTheWindowShowsIt) {
    // Without this the window isn't asked to show a panel, and the field's focus alone is not what
    // is tested.
    window->setShowsKeyboardPanel(true);
    auto field = UIView::make<UITextField>(Rect{10, 40, 200, 30});
    root->view()->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    const Rgba panel = test::rgba(UIWindow::keyboardPanelColor());
    EXPECT_TRUE(near(at({160, 480 - 100}), panel));
    // The panel is 216 points high, so its top edge is at 264; the probes at 265 and 262 sit on
    // either side of it.
    EXPECT_TRUE(near(at({160, 480 - 216 + 1}), panel));
    EXPECT_TRUE(near(at({160, 480 - 216 - 2}), kGreen));

    field->resignFirstResponder();
    redraw();
    EXPECT_TRUE(near(at({160, 480 - 100}), kGreen));
}

// With a physical keyboard no keys show: a plain field leaves the screen as it is, and only
// an accessory shows at the bottom.
TEST_F(ChromeRenderTest, aPhysicalKeyboardDrawsNoKeyboardAreaButTheAccessory) {
    window->setHasPhysicalKeyboard(true);
    auto field = UIView::make<UITextField>(Rect{10, 40, 200, 30});
    root->view()->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    redraw();
    EXPECT_TRUE(near(at({160, 480 - 100}), kGreen));
    EXPECT_TRUE(near(at({160, 480 - 2}), kGreen));
    field->resignFirstResponder();

    auto accessory = UIView::make(Rect{0, 0, 320, 44});
    accessory->setBackgroundColor(UIColor::red());
    // Set while the field is not first responder, so the accessory is in place when it takes focus
    // again.
    field->setInputAccessoryView(accessory);
    ASSERT_TRUE(field->becomeFirstResponder());
    redraw();
    EXPECT_TRUE(near(at({160, 480 - 20}), test::rgba(UIColor::red())));
    // The accessory covers 436 to 480; 434 is just above it, and 380 is where the full panel would
    // be.
    EXPECT_TRUE(near(at({160, 480 - 44 - 2}), kGreen));
    EXPECT_TRUE(near(at({160, 480 - 100}), kGreen));
}

TEST_F(ChromeRenderTest, anActionSheetDrawsItsPanelsRowsAndHairlinesAtTheBottom) {
    auto sheet =
        std::make_shared<UIAlertController>(std::nullopt, std::nullopt, UIAlertControllerStyle::actionSheet);
    for (const auto& [title, style] :
         {std::pair{"First", UIAlertActionStyle::default_}, std::pair{"Second", UIAlertActionStyle::default_},
          std::pair{"Cancel", UIAlertActionStyle::cancel}}) {
        sheet->addAction(std::make_shared<UIAlertAction>(title, style));
    }
    root->present(sheet, false);
    // Runs the virtual clock until nothing is pending, so the frames read below are the settled
    // ones.
    clock.runAll();
    window->layoutIfNeeded();
    // The frames are read from the sheet rather than written as numbers, so the probes follow its
    // layout.
    const Rect main = sheet->effectView()->frame();
    const Rect cancel = sheet->cancelView()->frame();

    // The screen is dimmed; the panels are light; the gap between them shows the dimmed screen.
    const Rgba dimmed = at({4, 100});
    // Undimmed green would give 255 here.
    EXPECT_LT(dimmed[1], 200);
    const Rgba light = at({20, main.minY() + 10});
    // Compares red, which the green screen lacks and a light panel has in plenty.
    EXPECT_GT(light[0] - dimmed[0], 150);
    EXPECT_TRUE(near(at({20, cancel.midY() - 20}), light));
    EXPECT_TRUE(near(at({20, cancel.minY() - 4}), dimmed));
    // A hairline between the two rows; each row's title drawn in its middle.
    EXPECT_FALSE(near(at({20, main.minY() + UIAlertController::kSheetRowHeight}), light, 8));
    // A 60 by 20 strip about the panel's centre, inside the first row and clear of the hairline.
    EXPECT_TRUE(marked(Rect{main.midX() - 30, main.minY() + 18, 60, 20}, light));
    EXPECT_TRUE(marked(Rect{cancel.midX() - 30, cancel.minY() + 18, 60, 20}, light));
}

TEST_F(ChromeRenderTest, aPopoversArrowIsDrawnBetweenItAndItsAnchor) {
    auto source = UIView::make(Rect{100, 100, 40, 20});
    root->view()->addSubview(source);
    auto menu = std::make_shared<UIViewController>();
    menu->setModalPresentationStyle(UIModalPresentationStyle::popover);
    menu->preferredContentSize = Size{200, 100};
    // Answering `none` keeps the popover a popover on this narrow screen instead of letting it
    // adapt to another style.
    struct Stays : UIPopoverPresentationControllerDelegate {
        std::optional<UIModalPresentationStyle> adaptivePresentationStyle(
            UIPopoverPresentationController&) override {
            return UIModalPresentationStyle::none;
        }
    };
    // Held in a local so that the delegate lives through the presentation.
    auto delegate = std::make_shared<Stays>();
    menu->popoverPresentationController()->setDelegate(delegate);
    menu->popoverPresentationController()->setSourceView(source);
    // Given in the source view's coordinates, so its bounds mean the whole anchor.
    menu->popoverPresentationController()->sourceRect = source->bounds();
    menu->view()->setBackgroundColor(UIColor::white());
    root->present(menu, false);
    clock.runAll();
    const Rect popover = menu->view()->frame();
    // The anchor ends at y 120, which leaves 10 points for the arrow. The probes at 127 depend on
    // that gap, so a different position stops the test here.
    ASSERT_EQ(popover.minY(), 130);
    // Under the anchor's middle, between it and the popover, the arrow is as white as the
    // popover; beside it the screen shows.
    EXPECT_TRUE(near(at({120, 127}), test::rgba(UIColor::white()), 8));
    EXPECT_TRUE(near(at({150, 127}), kGreen));
    // The anchor has no background of its own, so the green root shows through it.
    EXPECT_TRUE(near(at({120, 118}), kGreen)) << "the anchor is not covered";
}

}  // namespace pf
