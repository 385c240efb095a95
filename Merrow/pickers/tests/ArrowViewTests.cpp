/*
 * Checks the arrow view from two sides: ArrowViewTest reads the outline, frame and animation of
 * its layer, and ArrowDrawingTest renders the view over white and samples pixels. The outline
 * tests depend on the order of the path's segments, which the fixture's helpers turn into named
 * points. Most views are 64 by 32 points, so a bend of 0.15625 of the height is 5 points. Time
 * comes from the virtual clock of the base fixture and moves only when a test advances it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "Merrow/pickers/OVArrowView.hpp"
#include "platform/render/ViewRenderer.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/core/CABasicAnimation.hpp"

namespace {

using Position = OVArrowView::Position;

class ArrowViewTest : public pf::test::VirtualClockTest {
protected:
    // The two centre points of the outline: on its top edge and on its bottom edge.
    static pf::Point topCentre(const pf::UIBezierPath& path) { return path.segments().at(1).to; }
    // The outline runs leftwards along the top (segments 1 and 2) and back rightwards along the
    // bottom (5 and 6); if the view draws its points in another order, these indexes have to
    // follow.
    static pf::Point bottomCentre(const pf::UIBezierPath& path) { return path.segments().at(5).to; }
    // The left end of the top edge and the right end of the bottom edge.
    static pf::Point topLeftEnd(const pf::UIBezierPath& path) { return path.segments().at(2).to; }
    static pf::Point bottomRightEnd(const pf::UIBezierPath& path) { return path.segments().at(6).to; }

    static const pf::UIBezierPath& outline(OVArrowView& view) {
        const auto& path = view.arrowLayer()->path();
        EXPECT_TRUE(path);
        return *path;
    }
};

TEST_F(ArrowViewTest, aNewViewShowsTheFlatBarInBlackWithoutAnimation) {
    // The origin (10, 20) is not zero on purpose of the check below: a layer placed by the view's
    // frame instead of its bounds would not sit at (0, 0).
    auto view = pf::UIView::make<OVArrowView>(pf::Rect{10, 20, 64, 32});
    EXPECT_EQ(view->backgroundColor(), pf::UIColor::clear());
    EXPECT_EQ(view->arrowPosition, Position::middle);
    EXPECT_DOUBLE_EQ(view->arrowAnimationDuration(), 0.3);
    const auto& layer = view->arrowLayer();
    ASSERT_EQ(view->layer()->sublayers().size(), 1u);
    EXPECT_EQ(view->layer()->sublayers().front(), layer);
    EXPECT_EQ(layer->frame(), (pf::Rect{0, 0, 64, 32}));
    EXPECT_EQ(layer->fillColor(), pf::UIColor::black());
    EXPECT_FALSE(layer->strokeColor()) << "nothing is stroked";
    EXPECT_TRUE(layer->animationKeys().empty());
    EXPECT_EQ(view->arrowFrame(), (pf::Rect{0, 0, 64, 32}));

    const auto& path = outline(*view);
    ASSERT_EQ(path.segments().size(), 10u);
    EXPECT_EQ(path.segments().front().kind, pf::UIBezierPath::Segment::Kind::move);
    EXPECT_EQ(path.segments().back().kind, pf::UIBezierPath::Segment::Kind::close);
    EXPECT_DOUBLE_EQ(topCentre(path).x, 32);
    EXPECT_DOUBLE_EQ(topCentre(path).y, topLeftEnd(path).y) << "flat";
    // For a height of 32 the offset is 0.0032 points, far above the tolerance, so an exactly flat
    // bottom edge would fail here.
    EXPECT_NEAR(bottomCentre(path).y - bottomRightEnd(path).y, 0.0001 * 32, 1e-12)
        << "the bottom centre point sits a hair below the ends";
}

TEST_F(ArrowViewTest, positionsBendTheCentrePointsByAFractionOfTheFirstHeight) {
    auto view = pf::UIView::make<OVArrowView>(pf::Rect{0, 0, 64, 32});
    const pf::CGFloat flatTop = topCentre(outline(*view)).y;
    struct Case {
        Position position;
        double shift;
    };
    // Up moves the centre by -5 points and down by +5, as y grows downwards. Middle comes last to
    // show that a bent bar returns to its flat outline.
    for (const auto& c :
         {Case{Position::up, -0.15625 * 32}, Case{Position::down, 0.15625 * 32}, Case{Position::middle, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.position));
        view->update(c.position, false);
        const auto& path = outline(*view);
        EXPECT_EQ(view->arrowPosition, c.position);
        EXPECT_NEAR(topCentre(path).y - flatTop, c.shift, 1e-9);
        EXPECT_NEAR(topLeftEnd(path).y, flatTop, 1e-9) << "the ends stay";
        EXPECT_TRUE(view->arrowLayer()->animationKeys().empty()) << "no animation without asking";
    }
    // Going straight from one bend to the other covers 10 points, so shifts are measured from the
    // flat outline and do not add up.
    view->update(Position::up, false);
    const pf::CGFloat upTop = topCentre(outline(*view)).y;
    view->update(Position::down, false);
    EXPECT_NEAR(topCentre(outline(*view)).y - upTop, 0.3125 * 32, 1e-9);
}

TEST_F(ArrowViewTest, anAnimatedUpdateRecordsAnEaseOutPathAnimation) {
    auto view = pf::UIView::make<OVArrowView>(pf::Rect{0, 0, 64, 32});
    // Moves the clock on, so that the begin time checked below has to be the current time and not
    // one left at zero.
    clock.advance(2.5);
    // Kept by value, so that the update cannot change the outline it is compared with.
    const auto flat = outline(*view);
    // Differs from the default of 0.3, which shows that an update uses the duration set before it.
    view->setArrowAnimationDuration(0.45);
    view->update(Position::up, true);
    const auto animation = view->arrowLayer()->animation("path");
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->keyPath, "path");
    EXPECT_EQ(std::get<pf::UIBezierPath>(animation->fromValue), flat);
    // The layer already holds the final outline while the animation runs; the animation only
    // supplies the way there.
    EXPECT_EQ(std::get<pf::UIBezierPath>(animation->toValue), outline(*view));
    EXPECT_DOUBLE_EQ(animation->duration, 0.45);
    EXPECT_DOUBLE_EQ(animation->beginTime, pf::CACurrentMediaTime());
    EXPECT_EQ(animation->fillMode, pf::CAMediaTimingFillMode::forwards);
    EXPECT_EQ(animation->timingFunction, pf::CAMediaTimingFunctionName::easeOut);

    // Asking again for the position shown animates between two equal outlines.
    view->update(Position::up, true);
    const auto again = view->arrowLayer()->animation("path");
    ASSERT_TRUE(again);
    EXPECT_EQ(std::get<pf::UIBezierPath>(again->fromValue), std::get<pf::UIBezierPath>(again->toValue));
    EXPECT_EQ(view->arrowLayer()->animationKeys().size(), 1u) << "the key is replaced";
}

TEST_F(ArrowViewTest, aWidenedViewStretchesTheBarOnlyAtTheNextUpdate) {
    auto view = pf::UIView::make<OVArrowView>(pf::Rect{0, 0, 64, 32});
    const auto before = outline(*view);
    view->setFrame(pf::Rect{0, 0, 128, 48});
    EXPECT_EQ(outline(*view), before) << "no redraw of its own";
    view->update(Position::middle, false);
    const auto& after = outline(*view);
    // Half of the new width of 128. The new height of 48 has no effect: the vertical measures
    // still come from the first height of 32.
    EXPECT_DOUBLE_EQ(topCentre(after).x, 64) << "the width is read again";
    EXPECT_DOUBLE_EQ(topCentre(after).y, topCentre(before).y) << "the height is the first one";
    EXPECT_EQ(view->arrowLayer()->frame(), (pf::Rect{0, 0, 64, 32})) << "the layer keeps its first frame";
    EXPECT_EQ(view->arrowFrame(), (pf::Rect{0, 0, 64, 32}));
}

TEST_F(ArrowViewTest, anEmptyFrameGivesAnOutlineWithoutHeightForGood) {
    // Created without a frame, the view takes 0 as its first height. The later frame does not
    // replace it, so even the downward bend is 0.15625 * 0 = 0 and every point stays at y 0.
    auto view = pf::UIView::make<OVArrowView>();
    view->setFrame(pf::Rect{0, 0, 64, 32});
    view->update(Position::down, false);
    for (const auto& segment : outline(*view).segments()) {
        // The closing segment adds no point of its own to check.
        if (segment.kind != pf::UIBezierPath::Segment::Kind::close) {
            EXPECT_DOUBLE_EQ(segment.to.y, 0);
        }
    }
    auto parent = pf::UIView::make(pf::Rect{0, 0, 64, 32});
    parent->setBackgroundColor(pf::UIColor::white());
    parent->addSubview(view);
    auto image = pf::ViewRenderer::image(*parent, 1);
    ASSERT_TRUE(image);
    const auto pixels = image->uprightPixels();
    // An outline without height encloses no area to fill. A grid of 16 by 8 samples looks for
    // stray pixels; the red channel is enough, being 0 for the black arrow and 255 for white.
    for (int y = 0; y < 32; y += 4) {
        for (int x = 0; x < 64; x += 4) {
            EXPECT_EQ(pixels->pixel(x, y)[0], 255) << x << "," << y << " stays white";
        }
    }
}

// A raw value is the bend as a fraction of the height. 0.15625 is 5/32, which a double holds
// exactly, so an exact comparison can find it; 0.2 matches no position and is not rounded to the
// nearest one.
TEST_F(ArrowViewTest, rawValues) {
    EXPECT_EQ(OVArrowView::positionFromRawValue(-0.15625), Position::up);
    EXPECT_EQ(OVArrowView::positionFromRawValue(0.15625), Position::down);
    EXPECT_EQ(OVArrowView::positionFromRawValue(0), Position::middle);
    EXPECT_EQ(OVArrowView::positionFromRawValue(0.2), std::nullopt);
    EXPECT_EQ(OVArrowView::allPositions,
              (std::array<Position, 3>{Position::up, Position::down, Position::middle}));
}

// Drawn over white at one pixel per point: whether the pixel at (x, y) is the arrow's colour.
class ArrowDrawingTest : public ArrowViewTest {
protected:
    std::shared_ptr<pf::UIView> parent = pf::UIView::make(pf::Rect{0, 0, 64, 32});
    std::shared_ptr<OVArrowView> arrow = pf::UIView::make<OVArrowView>(pf::Rect{0, 0, 64, 32});

    ArrowDrawingTest() {
        parent->setBackgroundColor(pf::UIColor::white());
        parent->addSubview(arrow);
    }

    struct Rgb {
        int r, g, b;
    };
    // Renders anew on each call, so a sample reflects the latest update or colour.
    Rgb at(int x, int y) {
        auto image = pf::ViewRenderer::image(*parent, 1);
        EXPECT_TRUE(image);
        const auto* p = image->uprightPixels()->pixel(x, y);
        return Rgb{p[0], p[1], p[2]};
    }
    // Works for the black arrow only: its red is 0 against 255 for white, and the limit of 64
    // admits slightly blended edges. A red arrow would count as not filled.
    bool filled(int x, int y) { return at(x, y).r < 64; }
};

TEST_F(ArrowDrawingTest, theBarPointsWhereItsPositionSays) {
    // The flat band covers y 14 to 18 at the centre and near the ends.
    struct Case {
        Position position;
        bool highCentre;  // (32, 10): inside the band of an upward arrow
        bool midCentre;   // (32, 16): inside the flat band
        bool lowCentre;   // (32, 21): inside the band of a downward arrow
    };
    // The flat band of y 14 to 18 moves by 5 points at the centre: up gives 9 to 13, which holds
    // 10, and down gives 19 to 23, which holds 21. Neither holds 16, so each position fills
    // exactly one of the three samples.
    for (const auto& c : {Case{Position::middle, false, true, false}, Case{Position::up, true, false, false},
                          Case{Position::down, false, false, true}}) {
        SCOPED_TRACE(static_cast<int>(c.position));
        // Animated, yet sampled without advancing the clock: the picture is expected to show the
        // final outline at once.
        arrow->update(c.position, true);
        EXPECT_EQ(filled(32, 10), c.highCentre);
        EXPECT_EQ(filled(32, 16), c.midCentre);
        EXPECT_EQ(filled(32, 21), c.lowCentre);
        EXPECT_TRUE(filled(12, 16)) << "the left end";
        EXPECT_TRUE(filled(52, 16)) << "the right end";
        EXPECT_FALSE(filled(4, 16)) << "left of the bar";
        EXPECT_FALSE(filled(60, 16)) << "right of the bar";
    }
}

TEST_F(ArrowDrawingTest, aNewColourFillsTheBarAtOnceEvenWhileItMoves) {
    arrow->update(Position::down, true);
    arrow->setArrowColor(pf::UIColor::red());
    EXPECT_EQ(arrow->arrowLayer()->fillColor(), pf::UIColor::red());
    // (32, 21) lies in the band of the downward arrow. The full colour is compared because
    // filled() recognises only a dark one.
    const auto pixel = at(32, 21);
    EXPECT_EQ(pixel.r, 255);
    EXPECT_EQ(pixel.g, 0);
    EXPECT_EQ(pixel.b, 0);
    EXPECT_TRUE(arrow->arrowLayer()->animation("path")) << "the move is still recorded";
}

}  // namespace
