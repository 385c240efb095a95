/*
 * Checks four small views, circle, progress image, rounded button and rating row, by their
 * properties and by the pixels they draw. Views are made either directly in code or through
 * fromNib, which also wakes them, and several tests compare the two because part of the styling is
 * applied only on waking. The fixture sets the main bundle and the main colour first, since views
 * read that colour when they are made. The rating fixture builds on it and adds the image that the
 * row repeats. Drawn results go through draw() and are compared as Rgba values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "NKExtensions/screens/NKCircleView.hpp"
#include "NKExtensions/screens/NKProgressImageView.hpp"
#include "NKExtensions/screens/NKRatingView.hpp"
#include "NKExtensions/screens/NKRoundedButton.hpp"
#include "platform/gfx/Bitmap.hpp"
#include "platform/render/ViewRenderer.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/ResourceRegistry.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/core/CAShapeLayer.hpp"
#include "platform/ui/lists/UINib.hpp"

namespace {

using pf::Rect;
using pf::UIColor;

// Channels are ints and not bytes so that a failed comparison prints numbers; streaming a
// std::uint8_t would print a character. The stream operator is what the test framework uses for
// its messages.
struct Rgba {
    int r, g, b, a;
    friend bool operator==(const Rgba&, const Rgba&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Rgba& c) {
        return out << "(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
    }
};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kClear{0, 0, 0, 0};

// Builds an image of one colour, with channels given in the range 0 to 255. The scale of 1.0 makes
// its size in points equal to its size in pixels, so a 20 by 10 bitmap fills a 20 by 10 view
// exactly.
pf::UIImage solid(int w, int h, Rgba colour) {
    auto pixels = std::make_shared<pf::Bitmap>(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            auto* p = pixels->pixel(x, y);
            p[0] = static_cast<std::uint8_t>(colour.r);
            p[1] = static_cast<std::uint8_t>(colour.g);
            p[2] = static_cast<std::uint8_t>(colour.b);
            p[3] = static_cast<std::uint8_t>(colour.a);
        }
    }
    return pf::UIImage(pixels, 1.0);
}

// The view drawn at one pixel per point.
struct Picture {
    pf::UIImage image;
    Rgba at(int x, int y) const {
        const auto* p = image.pixels()->pixel(x, y);
        return {p[0], p[1], p[2], p[3]};
    }
};
Picture draw(pf::UIView& view) {
    auto image = pf::ViewRenderer::image(view, 1.0);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. The same holds for maskWidth.
    EXPECT_TRUE(image.has_value());
    return Picture{image.value_or(solid(1, 1, kClear))};
}

// What an interface file does: makes the view, then wakes it.
template <class T>
std::shared_ptr<T> fromNib(std::function<std::shared_ptr<T>()> make) {
    // Instantiating the nib calls `make` and then wakes the result. Callers name T themselves,
    // since it cannot be deduced from a lambda passed as a std::function. The final cast gives
    // null if the made view is not a T.
    pf::UINib nib("Test", [make](const std::shared_ptr<pf::UIResponder>&) {
        return std::vector<std::shared_ptr<pf::UIView>>{make()};
    });
    return std::dynamic_pointer_cast<T>(nib.instantiate().front());
}

// The right edge of a mask that is a rectangle from x = 0.
pf::CGFloat maskWidth(const pf::UIView& view) {
    auto mask = std::dynamic_pointer_cast<pf::CAShapeLayer>(view.layer()->mask());
    EXPECT_NE(mask, nullptr);
    if (!mask || !mask->path()) {
        // NaN is unequal to every number, so the caller's comparison fails as well instead of
        // matching some expected width by chance.
        return std::numeric_limits<pf::CGFloat>::quiet_NaN();
    }
    // The path starts at x = 0 and its second segment runs along to the opposite side, so that
    // segment's end point carries the right edge. The value may be negative or wider than the
    // view.
    return mask->path()->segments()[1].to.x;
}

class ViewsTest : public pf::test::VirtualClockTest {
protected:
    // Both settings are shared between tests and some tests change them, for example to a red main
    // colour or another bundle. Setting them here gives each test the same start.
    ViewsTest() {
        pf::Bundle::setMain(pf::Bundle::inMemory("Host", "com.example.host"));
        NKUIDefaultAppearanceManager::shared()->setMainColor(UIColor::blue());
    }
};

// --- circle view ----------------------------------------------------------------------------

TEST_F(ViewsTest, aCircleViewFromANibIsFilledAndRoundedToHalfItsHeight) {
    // Both frames are 40 high, so the radius is 20 whatever the width; the wide one becomes a
    // pill.
    for (const Rect& frame : {Rect{0, 0, 40, 40}, Rect{0, 0, 100, 40}}) {
        auto circle = fromNib<NKCircleView>([frame] { return std::make_shared<NKCircleView>(frame); });
        circle->layoutIfNeeded();
        EXPECT_EQ(circle->layer()->cornerRadius(), 20);
        EXPECT_TRUE(circle->layer()->masksToBounds());
        EXPECT_EQ(circle->backgroundColor(), UIColor::blue());
    }
    auto circle = fromNib<NKCircleView>([] { return std::make_shared<NKCircleView>(Rect{0, 0, 40, 40}); });
    circle->layoutIfNeeded();
    const Picture picture = draw(*circle);
    // The centre is inside. The corner pixel at (39, 39) has its middle 19.5 points from the
    // centre on both axes, about 27.6 in a straight line, which is beyond the radius of 20.
    EXPECT_EQ(picture.at(20, 20), kBlue);
    EXPECT_EQ(picture.at(0, 0), kClear);  // outside the circle
    EXPECT_EQ(picture.at(39, 39), kClear);
}

TEST_F(ViewsTest, aCircleViewMadeInCodeIsRoundedButUncolouredUntilAColourIsAssigned) {
    auto circle = std::make_shared<NKCircleView>(Rect{0, 0, 30, 30});
    EXPECT_EQ(circle->color(), UIColor::blue());  // read when made
    // The view keeps the colour it read when it was made; a later change of the main colour does
    // not reach it.
    NKUIDefaultAppearanceManager::shared()->setMainColor(UIColor::red());
    EXPECT_EQ(circle->color(), UIColor::blue());
    circle->layoutIfNeeded();
    EXPECT_EQ(circle->layer()->cornerRadius(), 15);
    // Layout alone gives the radius. Clipping and the fill come from waking, so here color()
    // reports blue although no background has been set.
    EXPECT_FALSE(circle->layer()->masksToBounds());
    EXPECT_FALSE(circle->backgroundColor().has_value());
    circle->setColor(UIColor::green());
    EXPECT_EQ(circle->backgroundColor(), UIColor::green());
    // The same colour again is applied again.
    circle->setBackgroundColor(UIColor::white());
    circle->setColor(UIColor::green());
    EXPECT_EQ(circle->backgroundColor(), UIColor::green());
}

// --- progress image view --------------------------------------------------------------------

TEST_F(ViewsTest, aProgressImageViewShowsTheLeftFractionOfItsImage) {
    struct Case {
        float progress;
        pf::CGFloat maskRight;
        int visibleColumns;  // of 20
    };
    // The mask's right edge is width times progress and is not clamped: 1.5 gives 30 and -0.5
    // gives -10 on a 20-point view. The visible columns are limited by the view itself, so those
    // two cases show all 20 columns and none.
    for (const Case& c : {Case{0, 0, 0}, Case{0.5f, 10, 10}, Case{1, 20, 20}, Case{1.5f, 30, 20},
                          Case{-0.5f, -10, 0}, Case{0.25f, 5, 5}}) {
        auto view = std::make_shared<NKProgressImageView>(solid(20, 10, kRed));
        view->setFrame(Rect{0, 0, 20, 10});
        // The mask is read straight after this call with no layout in between, so setting the
        // progress has to update it at once.
        view->setProgress(c.progress);
        EXPECT_EQ(maskWidth(*view), c.maskRight) << c.progress;
        const Picture picture = draw(*view);
        // Checks one row pixel by pixel. At 0.5, columns 0 to 9 are red and 10 to 19 are clear,
        // which also fixes the side from which the image is revealed.
        for (int x = 0; x < 20; ++x) {
            EXPECT_EQ(picture.at(x, 5), x < c.visibleColumns ? kRed : kClear) << c.progress << " x " << x;
        }
    }
}

TEST_F(ViewsTest, aProgressImageViewStartsAtHalfAndKeepsItsFractionWhenResized) {
    auto view = std::make_shared<NKProgressImageView>(solid(20, 10, kRed));
    EXPECT_EQ(view->progress(), 0.5f);
    EXPECT_EQ(NKProgressImageView(solid(1, 1, kRed), solid(1, 1, kBlue)).progress(), 0.5f);
    view->setFrame(Rect{0, 0, 20, 10});
    // setProgress is never called in this test, so the mask has to come from layout. The fraction
    // is what is kept, not the width: half of 20 is 10, and after resizing half of 60 is 30.
    view->layoutIfNeeded();
    EXPECT_EQ(maskWidth(*view), 10);
    view->setFrame(Rect{0, 0, 60, 10});
    view->layoutIfNeeded();
    EXPECT_EQ(maskWidth(*view), 30);
    auto mask = view->layer()->mask();
    // The mask layer's own frame has to follow the new size too, not just the path inside it.
    EXPECT_EQ(mask->frame(), (Rect{0, 0, 60, 10}));
}

// --- rounded button -------------------------------------------------------------------------

TEST_F(ViewsTest, aRoundedButtonFromANibIsAPillInTheMainColour) {
    auto button = fromNib<NKRoundedButton>([] {
        return std::make_shared<NKRoundedButton>(Rect{0, 0, 120, 44});
    });
    button->setTitle("Go", pf::UIControlState::normal);
    button->layoutIfNeeded();
    // Half of the height of 44.
    EXPECT_EQ(button->layer()->cornerRadius(), 22);
    EXPECT_TRUE(button->clipsToBounds());
    EXPECT_EQ(button->contentEdgeInsets(), (pf::EdgeInsets{4, 8, 4, 8}));
    EXPECT_EQ(button->titleLabel()->font().pointSize(), 17);
    EXPECT_TRUE(button->titleLabel()->font().isBold());
    ASSERT_TRUE(button->backgroundImage(pf::UIControlState::normal).has_value());
    const Picture picture = draw(*button);
    // The point (60, 2) lies near the top edge, above the centred title, so no glyph can colour
    // it.
    EXPECT_EQ(picture.at(60, 2), kBlue);  // the 1 × 1 image stretched over the button
    EXPECT_EQ(picture.at(0, 0), kClear);  // a rounded corner

    // Made in code, the button still gets its radius from layout, 30 / 2 = 15, but none of what
    // waking adds: clipping, background image and insets.
    auto plain = std::make_shared<NKRoundedButton>(Rect{0, 0, 120, 30});
    plain->layoutIfNeeded();
    EXPECT_EQ(plain->layer()->cornerRadius(), 15);
    EXPECT_FALSE(plain->clipsToBounds());
    EXPECT_FALSE(plain->backgroundImage(pf::UIControlState::normal).has_value());
    EXPECT_EQ(plain->contentEdgeInsets(), pf::EdgeInsets{});
}

// --- rating view ----------------------------------------------------------------------------

class RatingViewTest : public ViewsTest {
protected:
    RatingViewTest() {
        // The base constructor has already made "Host" the main bundle, which is where the row
        // looks for "rating". As a template image it is drawn in the tint colour, so its black
        // pixels never show and the tests see only red or blue.
        pf::ResourceRegistry::shared()->add(
            pf::kImageKind, "Host", "rating",
            solid(10, 10, {0, 0, 0, 255}).withRenderingMode(pf::UIImageRenderingMode::alwaysTemplate));
    }
    // The width of 58 is five 10-point images plus four gaps of 2. The colours are set before any
    // value because the row takes them up only when a value is set.
    std::shared_ptr<NKRatingView> rating() {
        auto view = std::make_shared<NKRatingView>(Rect{0, 0, 58, 10});
        view->primaryColor = UIColor::red();
        view->setSecondaryColor(UIColor::blue());
        return view;
    }
    // The overlay is the image view's first subview. Null means that there is no subview or that
    // it is of another type.
    static std::shared_ptr<NKProgressImageView> overlayOf(const pf::UIImageView& view) {
        return view.subviews().empty()
                   ? nullptr
                   : std::dynamic_pointer_cast<NKProgressImageView>(view.subviews().front());
    }
};

TEST_F(RatingViewTest, aValueFillsItsWholePartAndCoversTheNextImageOverItsFraction) {
    struct Case {
        std::optional<float> value;
        int filled;
        std::optional<float> overlay;  // progress of the overlay on the first unfilled image
    };
    // The whole part, held between 0 and 5, gives the filled images, and the rest goes to the
    // overlay on the next one: 2.5 fills two and covers half of the third. A whole number such as
    // 4 still gets an overlay, with progress 0. From 5 upwards no image is left to cover. Negative
    // values and NaN behave like 0, while no value at all gives no overlay. 3.7f - 3 is written
    // out because the float subtraction keeps the rounding of 3.7f.
    for (const Case& c : {Case{0, 0, 0}, Case{2.5f, 2, 0.5f}, Case{4, 4, 0}, Case{5, 5, std::nullopt},
                          Case{7.3f, 5, std::nullopt}, Case{0.99f, 0, 0.99f}, Case{3.7f, 3, 3.7f - 3},
                          Case{std::nullopt, 0, std::nullopt}, Case{-2, 0, 0},
                          Case{std::numeric_limits<float>::quiet_NaN(), 0, 0},
                          Case{std::numeric_limits<float>::infinity(), 5, std::nullopt}}) {
        auto view = rating();
        view->setValue(c.value);
        const std::string label = c.value ? std::to_string(*c.value) : "none";
        ASSERT_EQ(view->ratingImages.size(), 5u) << label;
        EXPECT_EQ(view->arrangedSubviews().size(), 5u) << label;
        for (int i = 0; i < 5; ++i) {
            const auto& image = *view->ratingImages[static_cast<std::size_t>(i)];
            EXPECT_EQ(image.tintColor(), i < c.filled ? UIColor::red() : UIColor::blue())
                << label << " " << i;
            auto overlay = overlayOf(image);
            if (c.overlay && i == c.filled) {
                ASSERT_NE(overlay, nullptr) << label;
                EXPECT_FLOAT_EQ(overlay->progress(), *c.overlay) << label;
                EXPECT_EQ(overlay->tintColor(), UIColor::red());
                EXPECT_EQ(overlay->contentMode(), pf::UIViewContentMode::scaleAspectFit);
            } else {
                EXPECT_EQ(overlay, nullptr) << label << " " << i;
            }
        }
    }
}

TEST_F(RatingViewTest, theRowIsDrawnInThePrimaryColourUpToTheValue) {
    auto view = rating();
    view->setValue(2.5f);
    view->layoutIfNeeded();
    // Five 10-point squares two points apart.
    EXPECT_EQ(view->ratingImages[2]->frame(), (Rect{24, 0, 10, 10}));
    // Each position drawn on its own: the template image takes the view's tint, the overlay
    // of the third covers its left half.
    const Rgba expected[5][2] = {{kRed, kRed}, {kRed, kRed}, {kRed, kBlue}, {kBlue, kBlue}, {kBlue, kBlue}};
    // Columns 2 and 7 lie on either side of the middle of a 10-point image. With 2.5 only the
    // third image differs between them: its overlay ends at x = 5, leaving 2 red and 7 blue.
    for (std::size_t i = 0; i < 5; ++i) {
        const Picture picture = draw(*view->ratingImages[i]);
        EXPECT_EQ(picture.at(2, 5), expected[i][0]) << i;
        EXPECT_EQ(picture.at(7, 5), expected[i][1]) << i;
    }
}

TEST_F(RatingViewTest, everyValueRebuildsTheRowAndColoursWaitForTheNextValue) {
    auto view = rating();
    EXPECT_TRUE(view->ratingImages.empty());  // made in code: empty until a value
    EXPECT_EQ(view->ownTintColor(), UIColor::blue());
    view->setValue(1.5f);
    // Copying the list keeps the old image views alive, so a new view cannot reuse an old address
    // and the comparison below is meaningful. Their missing superview shows that they were taken
    // out of the row and not just dropped from the list.
    auto first = view->ratingImages;
    view->setValue(1.5f);
    ASSERT_EQ(view->ratingImages.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NE(view->ratingImages[i], first[i]);
        EXPECT_EQ(first[i]->superview(), nullptr);
    }
    EXPECT_EQ(view->spacing(), 2);
    EXPECT_EQ(view->axis(), pf::UILayoutConstraintAxis::horizontal);
    EXPECT_EQ(view->alignment(), pf::UIStackViewAlignment::center);
    EXPECT_EQ(view->distribution(), pf::UIStackViewDistribution::fillEqually);

    view->primaryColor = UIColor::green();
    EXPECT_EQ(view->ratingImages[0]->tintColor(), UIColor::red());
    view->setSecondaryColor(UIColor::white());
    EXPECT_EQ(view->ratingImages[4]->tintColor(), UIColor::blue());
    // Setting a value builds new images, which pick up both changed colours: the first is filled
    // and green, the last unfilled and white.
    view->setValue(1);
    EXPECT_EQ(view->ratingImages[0]->tintColor(), UIColor::green());
    EXPECT_EQ(view->ratingImages[4]->tintColor(), UIColor::white());
}

TEST_F(RatingViewTest, fromANibItShowsFiveUnfilledImagesAndTheHostsImage) {
    auto view = fromNib<NKRatingView>([] { return std::make_shared<NKRatingView>(Rect{0, 0, 58, 10}); });
    ASSERT_EQ(view->ratingImages.size(), 5u);
    EXPECT_EQ(view->ownTintColor(), UIColor::lightGray());
    for (const auto& image : view->ratingImages) {
        EXPECT_EQ(image->tintColor(), UIColor::lightGray());
        // Waking matches the state of having no value and not a value of 0, which would put an
        // empty overlay on the first image.
        EXPECT_EQ(overlayOf(*image), nullptr);
        EXPECT_TRUE(image->image().has_value());
    }
    EXPECT_EQ(view->primaryColor, UIColor::blue());  // the main colour when made

    // Without the host's image the row still builds, with empty image views.
    pf::Bundle::setMain(pf::Bundle::inMemory("Other", "com.example.other"));
    // The image is registered for "Host" only, so with "Other" as main bundle the lookup finds
    // nothing.
    auto bare = std::make_shared<NKRatingView>();
    bare->setValue(3);
    ASSERT_EQ(bare->ratingImages.size(), 5u);
    EXPECT_FALSE(bare->ratingImages[0]->image().has_value());
}

}  // namespace
