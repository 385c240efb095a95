/*
 * Checks constraint-based layout from parsing to final frames. The first tests read the
 * constraints that a visual format string turns into, without activating them; the later ones hand
 * constraints to views, run a layout pass and compare frames with values worked out by hand.
 * Layout is lazy: adding or changing constraints marks a view, and frames move only when
 * layoutIfNeeded runs or, for views in a window, when the virtual clock runs.
 */
#include <gtest/gtest.h>

#include "platform/runtime/Error.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/core/NSLayoutConstraint.hpp"
#include "platform/ui/core/UILayoutGuide.hpp"
#include "platform/ui/core/UIScreen.hpp"
#include "platform/ui/core/UIWindow.hpp"

using namespace pf;

namespace {

// A view with a fixed natural size, as a label or an image view has.
class Sized : public UIView {
public:
    explicit Sized(Size s) : m_size(s) {}
    Size intrinsicContentSize() const override { return m_size; }

private:
    Size m_size;
};

// The container's 300 by 200 frame is the fixed base of each solution. The child starts with an
// empty frame and takes its place from constraints alone.
class LayoutTest : public test::VirtualClockTest {
protected:
    std::shared_ptr<UIView> container = UIView::make(Rect{0, 0, 300, 200});
    std::shared_ptr<UIView> child = UIView::make();
    LayoutTest() {
        container->addSubview(child);
        child->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    // Knows a single name, subview for the child, and no metrics. The constraints come back
    // inactive; a test has to pass them to addConstraints to give them effect.
    NSLayoutConstraint::List format(const std::string& f) {
        return NSLayoutConstraint::constraints(f, 0, {}, {{"subview", child}});
    }
};

}  // namespace

TEST_F(LayoutTest, visualFormatFollowsThePlatformsItemOrder) {
    // One row holds a format and the single constraint it must produce. childFirst tells which
    // item stands on the left of the equation: the child for top and leading, the container for
    // bottom and trailing. That order keeps the constant positive, as in container.bottom =
    // child.bottom + 4.5.
    struct Case {
        const char* format;
        NSLayoutAttribute attribute;
        bool childFirst;
        NSLayoutRelation relation;
        double constant;
    };
    // A format with no H: or V: prefix is horizontal, a bar that touches the view means a distance
    // of 0, and a lone dash beside the bar means 20 points.
    const Case cases[] = {
        {"V:|-8.0-[subview]", NSLayoutAttribute::top, true, NSLayoutRelation::equal, 8},
        {"V:[subview]-4.5-|", NSLayoutAttribute::bottom, false, NSLayoutRelation::equal, 4.5},
        {"H:|-0.0-[subview]", NSLayoutAttribute::leading, true, NSLayoutRelation::equal, 0},
        {"H:[subview]-12-|", NSLayoutAttribute::trailing, false, NSLayoutRelation::equal, 12},
        {"V:|-(>=10.0)-[subview]", NSLayoutAttribute::top, true, NSLayoutRelation::greaterThanOrEqual, 10},
        {"H:|-(>=3)-[subview]", NSLayoutAttribute::leading, true, NSLayoutRelation::greaterThanOrEqual, 3},
        {"|[subview]", NSLayoutAttribute::leading, true, NSLayoutRelation::equal, 0},
        {"V:[subview]|", NSLayoutAttribute::bottom, false, NSLayoutRelation::equal, 0},
        {"H:|-[subview]", NSLayoutAttribute::leading, true, NSLayoutRelation::equal, 20},
    };
    for (const auto& c : cases) {
        const auto list = format(c.format);
        ASSERT_EQ(list.size(), 1u) << c.format;
        const auto& k = *list[0];
        EXPECT_EQ(k.firstAttribute(), c.attribute) << c.format;
        EXPECT_EQ(k.secondAttribute(), c.attribute) << c.format;
        EXPECT_EQ(k.firstItem().view(), c.childFirst ? child : container) << c.format;
        EXPECT_EQ(k.secondItem().view(), c.childFirst ? container : child) << c.format;
        EXPECT_EQ(k.relation(), c.relation) << c.format;
        EXPECT_EQ(k.constant(), c.constant) << c.format;
        EXPECT_EQ(k.multiplier(), 1) << c.format;
        EXPECT_FALSE(k.isActive()) << c.format;
    }
}

TEST_F(LayoutTest, visualFormatBothEdgesComeInWritingOrder) {
    const auto list = format("V:|-1.0-[subview]-2.0-|");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->firstAttribute(), NSLayoutAttribute::top);
    EXPECT_EQ(list[1]->firstAttribute(), NSLayoutAttribute::bottom);
    EXPECT_EQ(list[1]->constant(), 2.0);
}

TEST_F(LayoutTest, visualFormatBetweenLayoutGuidesAndAView) {
    auto top = std::make_shared<UILayoutGuide>();
    auto bottom = std::make_shared<UILayoutGuide>();
    container->addLayoutGuide(top);
    container->addLayoutGuide(bottom);
    const auto list = NSLayoutConstraint::constraints(
        "V:[topLayoutGuide]-0-[v]-0-[bottomLayoutGuide]", 0, {},
        {{"topLayoutGuide", top}, {"v", child}, {"bottomLayoutGuide", bottom}});
    ASSERT_EQ(list.size(), 2u);
    // In a link between two neighbours the later one is the first item: v.top =
    // topLayoutGuide.bottom + 0, then bottomLayoutGuide.top = v.bottom + 0.
    EXPECT_EQ(list[0]->firstItem().view(), child);
    EXPECT_EQ(list[0]->secondItem().guide(), top);
    EXPECT_EQ(list[0]->secondAttribute(), NSLayoutAttribute::bottom);
    EXPECT_EQ(list[1]->firstItem().guide(), bottom);
    EXPECT_EQ(list[1]->firstAttribute(), NSLayoutAttribute::top);
    EXPECT_EQ(list[1]->secondItem().view(), child);
    EXPECT_EQ(top->owningView(), container);
}

TEST_F(LayoutTest, malformedFormatsAreProgrammingErrors) {
    // In turn: an unknown name, an unclosed bracket, a distance that is neither a number nor a
    // known metric, a size in parentheses after the name, a dash leading nowhere, and two bars
    // with no view between them.
    for (const char* bad :
         {"V:|-8-[missing]", "V:|-8-[subview", "V:|-x-[subview]", "H:[subview(==40)]", "V:|-8-", "H:|-8-|"}) {
        EXPECT_THROW(format(bad), ProgrammingError) << bad;
    }
    // The bar stands for the superview, and this view has none to be pinned to.
    auto loose = UIView::make();
    EXPECT_THROW(NSLayoutConstraint::constraints("|[v]", 0, {}, {{"v", loose}}), ProgrammingError);
}

TEST_F(LayoutTest, edgePinsWithInsetsPlaceTheChild) {
    container->addConstraints(format("V:|-10.0-[subview]-20.0-|"));
    container->addConstraints(format("H:|-5.0-[subview]-15.0-|"));
    container->layoutIfNeeded();
    // Width is 300 − 5 − 15 = 280 and height 200 − 10 − 20 = 170.
    EXPECT_EQ(child->frame(), (Rect{5, 10, 280, 170}));
    EXPECT_EQ(container->layoutCounters().layoutSubviews, 1);
}

TEST_F(LayoutTest, centringUsesTheIntrinsicSize) {
    auto sized = UIView::make<Sized>(Size{40, 20});
    container->addSubview(sized);
    sized->setTranslatesAutoresizingMaskIntoConstraints(false);
    NSLayoutConstraint::activate({sized->centerXAnchor().constraint(container->centerXAnchor()),
                                  sized->centerYAnchor().constraint(container->centerYAnchor(), 10)});
    EXPECT_EQ(sized->centerXAnchor().item().view(), sized);
    container->layoutIfNeeded();
    // x = 300 / 2 − 40 / 2 = 130 and y = 200 / 2 + 10 − 20 / 2 = 100. No constraint gives a size,
    // so the intrinsic one is used.
    EXPECT_EQ(sized->frame(), (Rect{130, 100, 40, 20}));
}

TEST_F(LayoutTest, fixedSizeAndAspectRatio) {
    NSLayoutConstraint::activate({
        child->topAnchor().constraint(container->topAnchor()),
        child->leadingAnchor().constraint(container->leadingAnchor(), 8),
        child->widthAnchor().constraint(120.0),
        child->heightAnchor().constraint(child->widthAnchor(), 0.5, 0),
    });
    EXPECT_EQ(child->constraints().size(), 2u);      // own size constraints live on the view
    EXPECT_EQ(container->constraints().size(), 2u);  // edge constraints on the common ancestor
    container->layoutIfNeeded();
    EXPECT_EQ(child->frame(), (Rect{8, 0, 120, 60}));
}

TEST_F(LayoutTest, higherPriorityWinsAndAtLeastConstraintsClampIntrinsicSizes) {
    auto sized = UIView::make<Sized>(Size{30, 10});
    container->addSubview(sized);
    sized->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto weak = sized->widthAnchor().constraint(200.0);
    // At 250 the wish for 200 points gives way to the width of 90 below.
    weak->setPriority(250);
    NSLayoutConstraint::activate({sized->topAnchor().constraint(container->topAnchor()),
                                  sized->leadingAnchor().constraint(container->leadingAnchor()), weak,
                                  sized->widthAnchor().constraint(90.0),
                                  sized->heightAnchor().constraintGreaterThanOrEqualToConstant(44)});
    container->layoutIfNeeded();
    // The explicit 90 replaces the natural width of 30, while the minimum of 44 lifts the natural
    // height of 10.
    EXPECT_EQ(sized->frame(), (Rect{0, 0, 90, 44}));
}

TEST_F(LayoutTest, siblingChainsAreSolvedInAnyOrder) {
    auto second = UIView::make<Sized>(Size{50, 30});
    container->addSubview(second);
    second->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto views = std::map<std::string, NSLayoutItem>{{"a", child}, {"b", second}};
    // b is declared before a is placed: b.top = a.bottom + 6
    container->addConstraints(NSLayoutConstraint::constraints("V:[a]-6-[b]", 0, {}, views));
    NSLayoutConstraint::activate(
        {child->topAnchor().constraint(container->topAnchor(), 4), child->heightAnchor().constraint(20.0),
         child->widthAnchor().constraint(10.0), child->leadingAnchor().constraint(container->leadingAnchor()),
         second->leadingAnchor().constraint(container->leadingAnchor())});
    container->layoutIfNeeded();
    // a ends at 4 + 20 = 24, so b starts at 24 + 6 = 30. The result must not depend on the chain
    // being added before a's own position is known.
    EXPECT_EQ(second->frame(), (Rect{0, 30, 50, 30}));
}

TEST_F(LayoutTest, containerHeightFollowsItsContent) {
    auto label = UIView::make<Sized>(Size{80, 21});
    child->addSubview(label);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    child->addConstraints(NSLayoutConstraint::constraints("V:|-12-[l]-12-|", 0, {}, {{"l", label}}));
    child->addConstraints(NSLayoutConstraint::constraints("H:|-16-[l]-16-|", 0, {}, {{"l", label}}));
    // Only the child's top and sides are pinned; its height comes from the label.
    container->addConstraints(format("V:|-0-[subview]"));
    container->addConstraints(format("H:|-0-[subview]-0-|"));
    container->layoutIfNeeded();
    // The label's natural height pushes the child open: 12 + 21 + 12 = 45. Across, the pins work
    // the other way and stretch the label to 300 − 16 − 16 = 268, past its natural 80.
    EXPECT_EQ(child->frame(), (Rect{0, 0, 300, 45}));
    EXPECT_EQ(label->frame(), (Rect{16, 12, 268, 21}));
    const Size fit =
        child->systemLayoutSizeFitting({320, 0}, LayoutPriority::required, LayoutPriority::fittingSizeLevel);
    // The required width of 320 is kept, while the height at fitting level follows the content.
    // With no target size both follow it: 16 + 80 + 16 = 112 by 45.
    EXPECT_EQ(fit, (Size{320, 45}));
    EXPECT_EQ(child->systemLayoutSizeFitting({0, 0}), (Size{112, 45}));
}

TEST_F(LayoutTest, activationPicksTheClosestCommonAncestorAndRemovalDropsConstraints) {
    auto other = UIView::make();
    auto inner = UIView::make();
    container->addSubview(other);
    other->addSubview(inner);
    auto c = inner->topAnchor().constraint(child->bottomAnchor());
    c->setActive(true);
    EXPECT_EQ(c->owner(), container);
    // inner leaves other, not the container that owns the constraint. The removal must still reach
    // up to that owner, or it would keep a constraint to a view outside its tree.
    inner->removeFromSuperview();
    EXPECT_FALSE(c->isActive());
    EXPECT_TRUE(container->constraints().empty());

    auto stranger = UIView::make();
    EXPECT_THROW(stranger->topAnchor().constraint(child->topAnchor())->setActive(true), ProgrammingError);
}

TEST_F(LayoutTest, deactivatingAndChangingConstantsMarkTheOwnerForLayout) {
    container->addConstraints(format("V:|-10.0-[subview]-10.0-|"));
    container->addConstraints(format("H:|-0.0-[subview]-0.0-|"));
    container->layoutIfNeeded();
    EXPECT_FALSE(container->needsLayout());
    // Index 0 is the top pin, because the vertical format was added first.
    container->constraints()[0]->setConstant(50);
    EXPECT_TRUE(container->needsLayout());
    container->layoutIfNeeded();
    EXPECT_EQ(child->frame().minY(), 50);
    NSLayoutConstraint::deactivate({container->constraints()[0]});
    EXPECT_TRUE(container->needsLayout());
    EXPECT_EQ(container->constraints().size(), 3u);
}

TEST_F(LayoutTest, windowLaysOutOnALaterTurnAfterAChange) {
    auto window = UIView::make<UIWindow>(Rect{0, 0, 320, 480});
    window->addSubview(container);
    container->addConstraints(format("V:|-10.0-[subview]-10.0-|"));
    container->addConstraints(format("H:|-0.0-[subview]-0.0-|"));
    EXPECT_EQ(child->frame(), Rect::zero());
    clock.runUntilIdle();
    EXPECT_EQ(child->frame(), (Rect{0, 10, 300, 180}));
    // The count so far is read instead of assumed, so the check below measures only the passes
    // caused by the two changes.
    const int passes = container->layoutCounters().layoutSubviews;
    container->constraints()[0]->setConstant(20);
    container->constraints()[1]->setConstant(20);
    clock.runUntilIdle();
    EXPECT_EQ(container->layoutCounters().layoutSubviews, passes + 1);  // coalesced into one pass
    EXPECT_EQ(child->frame(), (Rect{0, 20, 300, 160}));
}

TEST_F(LayoutTest, layoutGuidesTakePartAsItems) {
    auto top = std::make_shared<UILayoutGuide>();
    container->addLayoutGuide(top);
    // The guide's frame is set by hand and enters the solution as a known value: the child's top
    // is 64 and its height 200 − 64 = 136.
    top->setLayoutFrame(Rect{0, 0, 300, 64});
    NSLayoutConstraint::activate({child->topAnchor().constraint(top->bottomAnchor()),
                                  child->bottomAnchor().constraint(container->bottomAnchor()),
                                  child->leadingAnchor().constraint(container->leadingAnchor()),
                                  child->trailingAnchor().constraint(container->trailingAnchor())});
    container->layoutIfNeeded();
    EXPECT_EQ(child->frame(), (Rect{0, 64, 300, 136}));
}
