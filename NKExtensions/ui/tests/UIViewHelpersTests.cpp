/*
 * Checks the view helpers that find, build and remove layout constraints, list subviews, and start
 * animations and motion effects. The fixture supplies a superview of 300 x 200 with two children,
 * and `held` puts a constraint on the view the test picks, because the holder and the order of the
 * items decide what the getters find. The embedding tests look at the constraints in their order
 * and then lay out to compare frames. The animation test reads what the recorder noted, so it does
 * not wait for time to pass.
 */
#include <gtest/gtest.h>

#include "NKExtensions/ui/UIViewHelpers.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/core/AnimationRecorder.hpp"

namespace {

using pf::NSLayoutAttribute;
using pf::NSLayoutConstraint;
using pf::NSLayoutRelation;
using pf::Rect;
using pf::UIView;

class ViewHelpersTest : public pf::test::VirtualClockTest {
protected:
    // googletest makes a new fixture object for each test, so constraints and effects added to
    // these views do not reach the next one.
    ViewHelpersTest() {
        superview = UIView::make(Rect{0, 0, 300, 200});
        view = UIView::make(Rect{0, 0, 50, 50});
        other = UIView::make(Rect{0, 0, 10, 10});
        superview->addSubview(view);
        superview->addSubview(other);
    }
    // Adds the constraint to `holder` directly. Activating it would let the layout system choose
    // the holder, and these tests need it on a particular view, even on one the getters do not
    // search.
    std::shared_ptr<NSLayoutConstraint> held(const std::shared_ptr<UIView>& holder, pf::NSLayoutItem first,
                                             NSLayoutAttribute a1, pf::NSLayoutItem second,
                                             NSLayoutAttribute a2, double constant) {
        auto c = NSLayoutConstraint::make(first, a1, NSLayoutRelation::equal, second, a2, 1, constant);
        holder->addConstraint(c);
        return c;
    }
    std::shared_ptr<UIView> superview, view, other;
};

TEST_F(ViewHelpersTest, gettersFindTheLastMatchByTheirRules) {
    // Two top constraints that differ only in their constant: the later one must be found.
    auto top1 = held(superview, view, NSLayoutAttribute::top, superview, NSLayoutAttribute::top, 1);
    auto top2 = held(superview, view, NSLayoutAttribute::top, superview, NSLayoutAttribute::top, 2);
    // The view as second item is not a top constraint of it.
    held(superview, superview, NSLayoutAttribute::top, view, NSLayoutAttribute::top, 8);
    auto bottom = held(superview, superview, NSLayoutAttribute::bottom, view, NSLayoutAttribute::bottom, 8);
    // The view as first item is not a bottom constraint of it.
    held(superview, view, NSLayoutAttribute::bottom, superview, NSLayoutAttribute::bottom, -8);
    auto leading =
        held(superview, view, NSLayoutAttribute::leading, superview, NSLayoutAttribute::leading, 0);
    // Trailing follows the rule for bottom, with the superview as first item and the view as
    // second.
    auto trailing =
        held(superview, superview, NSLayoutAttribute::trailing, view, NSLayoutAttribute::trailing, 0);
    // A constant width has no second item and no second attribute, and it is searched on the view
    // itself, not on its superview.
    auto width = held(view, view, NSLayoutAttribute::width, nullptr, NSLayoutAttribute::notAnAttribute, 40);
    // A width equal to another view's is not a constant width.
    held(view, view, NSLayoutAttribute::width, other, NSLayoutAttribute::width, 0);
    // Centring always has a second attribute, so it is never found.
    held(superview, superview, NSLayoutAttribute::centerX, view, NSLayoutAttribute::centerX, 0);
    // A height held by the superview is not searched.
    held(superview, view, NSLayoutAttribute::height, nullptr, NSLayoutAttribute::notAnAttribute, 30);

    EXPECT_EQ(nk::getTopConstraint(*view), top2);
    EXPECT_EQ(nk::getBottomConstraint(*view), bottom);
    EXPECT_EQ(nk::getLeadingConstraint(*view), leading);
    EXPECT_EQ(nk::getTrailingConstraint(*view), trailing);
    EXPECT_EQ(nk::getWidthConstraint(*view), width);
    EXPECT_EQ(nk::getHeightConstraint(*view), nullptr);
    EXPECT_EQ(nk::getConstraintForLayoutAttribute(*view, NSLayoutAttribute::centerX), nullptr);
    // The other attributes match a first attribute without a second one, whatever the items.
    auto odd = held(superview, other, NSLayoutAttribute::left, nullptr, NSLayoutAttribute::notAnAttribute, 3);
    EXPECT_EQ(nk::getConstraintForLayoutAttribute(*view, NSLayoutAttribute::left), odd);
}

TEST_F(ViewHelpersTest, aViewWithoutSuperviewHasNoConstraintOfAnyKind) {
    auto lone = UIView::make();
    // The width would match if the view had a superview. Without one the search finds nothing, not
    // even a constraint the view itself holds.
    held(lone, lone, NSLayoutAttribute::width, nullptr, NSLayoutAttribute::notAnAttribute, 40);
    for (auto a : {NSLayoutAttribute::top, NSLayoutAttribute::bottom, NSLayoutAttribute::leading,
                   NSLayoutAttribute::trailing, NSLayoutAttribute::width, NSLayoutAttribute::height}) {
        EXPECT_EQ(nk::getConstraintForLayoutAttribute(*lone, a), nullptr) << static_cast<int>(a);
    }
}

TEST_F(ViewHelpersTest, fullScreenEmbeddingPinsTheEdgesVerticalFirst) {
    auto child = UIView::make();
    // The insets are top 10, left 20, bottom 30 and right 40. That puts the child at (20, 10) and
    // leaves 300 - 20 - 40 = 240 by 200 - 10 - 30 = 160.
    nk::addFullScreenView(*superview, child, {10, 20, 30, 40});
    // Placed before any layout.
    EXPECT_EQ(child->frame(), (Rect{20, 10, 240, 160}));
    // Left on, the child's autoresizing mask would add constraints of its own that compete with
    // the four made here.
    EXPECT_FALSE(child->translatesAutoresizingMaskIntoConstraints());
    const auto& list = superview->constraints();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0]->firstAttribute(), NSLayoutAttribute::top);
    EXPECT_EQ(list[1]->firstAttribute(), NSLayoutAttribute::bottom);
    // The getters find what the embedding built.
    auto top = nk::getTopConstraint(*child);
    auto bottom = nk::getBottomConstraint(*child);
    ASSERT_TRUE(top && bottom);
    EXPECT_EQ(top->constant(), 10);
    // The constant is positive because the superview is the first item: its bottom equals the
    // child's bottom plus 30.
    EXPECT_EQ(bottom->constant(), 30);
    ASSERT_TRUE(nk::getLeadingConstraint(*child));
    EXPECT_EQ(nk::getTrailingConstraint(*child)->constant(), 40);
    // The constraints hold at layout, also after the container grows.
    superview->setFrame({0, 0, 400, 300});
    superview->layoutIfNeeded();
    EXPECT_EQ(child->frame(), (Rect{20, 10, 340, 260}));
    // The getter returns the constraint in use and not a copy, so changing its constant moves the
    // child at the next layout.
    top->setConstant(0);
    superview->layoutIfNeeded();
    EXPECT_EQ(child->frame().origin.y, 0);
}

TEST_F(ViewHelpersTest, centredEmbeddingKeepsTopAndLeftMarginsAndCentres) {
    auto child = UIView::make();
    // The embedding only sets margins and the centre, so the child has to bring its own width and
    // height, here 60 x 20.
    child->addConstraint(NSLayoutConstraint::make(child, NSLayoutAttribute::width, NSLayoutRelation::equal,
                                                  nullptr, NSLayoutAttribute::notAnAttribute, 1, 60));
    child->addConstraint(NSLayoutConstraint::make(child, NSLayoutAttribute::height, NSLayoutRelation::equal,
                                                  nullptr, NSLayoutAttribute::notAnAttribute, 1, 20));
    nk::addViewCenter(*superview, child, 5, 7);
    const auto& list = superview->constraints();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0]->firstAttribute(), NSLayoutAttribute::top);
    // The top margin is a minimum. An exact margin of 7 would contradict the centring, which puts
    // the child at 90.
    EXPECT_EQ(list[0]->relation(), NSLayoutRelation::greaterThanOrEqual);
    EXPECT_EQ(list[0]->constant(), 7);
    EXPECT_EQ(list[1]->firstAttribute(), NSLayoutAttribute::leading);
    EXPECT_EQ(list[1]->constant(), 5);
    EXPECT_TRUE(list[2]->firstItem().is(superview.get()));
    EXPECT_EQ(list[2]->firstAttribute(), NSLayoutAttribute::centerX);
    EXPECT_EQ(list[3]->secondAttribute(), NSLayoutAttribute::centerY);
    superview->layoutIfNeeded();
    // The centre decides: (300 - 60) / 2 = 120 and (200 - 20) / 2 = 90, both above the margins of
    // 5 and 7.
    EXPECT_EQ(child->frame(), (Rect{120, 90, 60, 20}));
}

TEST_F(ViewHelpersTest, removingAViewsConstraintsKeepsTheOthers) {
    // The view is the first item here and the second in the next constraint; both must go, as must
    // the width the view holds itself. The sibling's constraint has the same holder but does not
    // involve the view, so it stays.
    held(superview, view, NSLayoutAttribute::top, superview, NSLayoutAttribute::top, 0);
    held(superview, superview, NSLayoutAttribute::bottom, view, NSLayoutAttribute::bottom, 0);
    auto kept = held(superview, other, NSLayoutAttribute::top, superview, NSLayoutAttribute::top, 0);
    held(view, view, NSLayoutAttribute::width, nullptr, NSLayoutAttribute::notAnAttribute, 40);
    nk::removeConstraintsAllMySuperviewConstraint(*view);
    EXPECT_EQ(superview->constraints(), NSLayoutConstraint::List{kept});
    EXPECT_TRUE(view->constraints().empty());
}

TEST_F(ViewHelpersTest, allSubviewsListsTheTreeInPostOrder) {
    auto a = UIView::make();
    auto b = UIView::make();
    auto c = UIView::make();
    auto d = UIView::make();
    a->addSubview(b);
    b->addSubview(d);
    a->addSubview(c);
    // Children come before their parent, siblings in the order they were added, and the starting
    // view last. `b` brings `d` along ahead of itself, then `c` follows; a view without children
    // lists only itself.
    EXPECT_EQ(nk::allSubviews(a), (std::vector<std::shared_ptr<UIView>>{d, b, c, a}));
    EXPECT_EQ(nk::allSubviews(d), (std::vector<std::shared_ptr<UIView>>{d}));
}

TEST_F(ViewHelpersTest, appearAnimationsStartSmallAndTransparentAndAnimateToRest) {
    struct Case {
        void (*animate)(UIView&, double, double);
        pf::AnimationRecord::Kind kind;
        double startScale;
        std::uint64_t options;
    };
    // The helpers share one signature, so one body covers both: a plain animation from half size
    // and a spring from a tenth.
    for (const Case& c : {Case{nk::animateZoomIn, pf::AnimationRecord::Kind::plain, 0.5, 0},
                          Case{nk::animateSpring, pf::AnimationRecord::Kind::spring, 0.1, 2}}) {
        auto v = UIView::make(Rect{0, 0, 10, 10});
        bool done = false;
        c.animate(*v, 0.3, 0.2);
        // The recorder is shared and the first case's record is still in it. Asking for this
        // view's alpha picks the right one, since each case makes its own view.
        const auto* record = pf::AnimationRecorder::shared().lastTouching(v, "alpha");
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->kind, c.kind);
        EXPECT_EQ(record->duration, 0.3);
        EXPECT_EQ(record->delay, 0.2);
        EXPECT_EQ(record->options, c.options);
        if (c.kind == pf::AnimationRecord::Kind::spring) {
            EXPECT_EQ(record->damping, 0.5);
            EXPECT_EQ(record->velocity, 0.8);
        }
        // During the delay the view shows the start state the animation leaves from.
        auto alpha = record->change(dynamic_cast<const void*>(v.get()), "alpha");
        ASSERT_TRUE(alpha);
        EXPECT_EQ(std::get<double>(alpha->from), 0);
        EXPECT_EQ(std::get<double>(alpha->to), 1);
        auto transform = record->change(dynamic_cast<const void*>(v.get()), "transform");
        ASSERT_TRUE(transform);
        EXPECT_EQ(std::get<pf::AffineTransform>(transform->from),
                  pf::AffineTransform::scale(c.startScale, c.startScale));
        EXPECT_TRUE(std::get<pf::AffineTransform>(transform->to).isIdentity());
        // The view itself already holds the final alpha when the helper returns; the start value
        // is found only in the record.
        EXPECT_EQ(v->alpha(), 1);
        (void)done;
    }
}

TEST_F(ViewHelpersTest, parallaxAddsTwoEffectsEachTime) {
    // The first number is the vertical reach and the second the horizontal, each used as the range
    // from minus to plus that value. The second call adds its pair after the first instead of
    // replacing it, so index 3 is its horizontal effect, with the maximum 2.
    nk::addParallaxEffect(*view, 10, 5);
    nk::addParallaxEffect(*view, 1, 2);
    const auto& effects = view->motionEffects();
    ASSERT_EQ(effects.size(), 4u);
    EXPECT_EQ(effects[0],
              (pf::UIInterpolatingMotionEffect{
                  "center.y", pf::UIInterpolatingMotionEffectType::tiltAlongVerticalAxis, -10, 10}));
    EXPECT_EQ(effects[1],
              (pf::UIInterpolatingMotionEffect{
                  "center.x", pf::UIInterpolatingMotionEffectType::tiltAlongHorizontalAxis, -5, 5}));
    EXPECT_EQ(effects[3].maximumRelativeValue, 2);
}

}  // namespace
