/*
 * Builds small view trees and checks how they keep order, convert points, find the view under a
 * point, inherit tint, resize, schedule layout and display, and print themselves. Two recording
 * subclasses turn calls into lists of strings, so a test can compare which hooks ran and in what
 * order. Display and layout that a view asks for wait for a later turn of the virtual clock, so
 * tests call `clock.runUntilIdle()` before expecting them, or force layout at once with
 * `layoutIfNeeded()`. The last two tests change the tree from inside a walk and pin down which
 * views that walk still visits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/AppearanceRegistry.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/core/CAShapeLayer.hpp"
#include "platform/ui/core/UIApplication.hpp"
#include "platform/ui/core/UITextField.hpp"
#include "platform/ui/core/UITextView.hpp"
#include "platform/ui/core/UIWindow.hpp"
#include "platform/ui/core/ViewTreeDump.hpp"

using namespace pf;

namespace {

// Each view keeps its own list, so it shows order within one view but not between views.
// `setFrame` and `layoutSubviews` record first and then do the normal work; the other two
// overrides only record.
class HookedView : public UIView {
public:
    using UIView::UIView;
    std::vector<std::string> calls;
    void setFrame(const Rect& f) override {
        calls.push_back("setFrame");
        UIView::setFrame(f);
    }
    void layoutSubviews() override {
        calls.push_back("layoutSubviews");
        UIView::layoutSubviews();
    }
    // The hook has no argument telling which way the view moved, so the entry is chosen from
    // `window()` at the time of the call: already set after joining a window, already null after
    // leaving.
    void didMoveToWindow() override { calls.push_back(window() ? "didMoveToWindow" : "didLeaveWindow"); }
    void display(CALayer&) override { calls.push_back("display"); }
};

// A view that writes its name into a shared log when laid out or hit-tested, and runs a hook
// then, once (to change the tree in the middle of a walk).
class ViewTestLoggingView : public UIView {
public:
    using UIView::UIView;
    // Not owned, and used without a null check: it must be set before the first layout or hit
    // test, and the vector must outlive the view. `viewTestLogging` sets it.
    std::vector<std::string>* log = nullptr;
    std::string name;
    std::function<void()> onLayout;
    std::function<void()> onHitTest;
    void layoutSubviews() override {
        log->push_back(name);
        // The member is emptied before the hook runs. A hook that starts another layout can reach
        // this same view again, and would call itself without end if it were still stored. The
        // local copy also keeps the callable alive while it runs.
        if (auto hook = std::exchange(onLayout, nullptr)) {
            hook();
        }
        UIView::layoutSubviews();
    }
    std::shared_ptr<UIView> hitTest(Point point) override {
        log->push_back(name);
        if (auto hook = std::exchange(onHitTest, nullptr)) {
            hook();
        }
        // The base test runs after the hook, so it sees what the hook changed: a view that has
        // just hidden itself is no longer hit.
        return UIView::hitTest(point);
    }
};

std::shared_ptr<ViewTestLoggingView> viewTestLogging(std::vector<std::string>& log, std::string name,
                                                     Rect frame = Rect{0, 0, 100, 100}) {
    auto view = UIView::make<ViewTestLoggingView>(frame);
    view->log = &log;
    view->name = std::move(name);
    return view;
}

using ViewTest = test::VirtualClockTest;

}  // namespace

TEST_F(ViewTest, treeOperationsKeepOrderAndMoveViewsBetweenParents) {
    auto a = UIView::make(), b = UIView::make(), c = UIView::make(), d = UIView::make();
    a->addSubview(b);
    a->addSubview(c);
    // Index 1 puts `d` between `b` and `c`, moving `c` to index 2.
    a->insertSubview(d, 1);
    EXPECT_EQ(a->subviews(), (std::vector<std::shared_ptr<UIView>>{b, d, c}));
    c->addSubview(d);  // moves
    EXPECT_EQ(a->subviews(), (std::vector<std::shared_ptr<UIView>>{b, c}));
    EXPECT_EQ(d->superview(), c);
    d->setTag(7);
    EXPECT_EQ(a->viewWithTag(7), d);
    EXPECT_EQ(a->viewWithTag(8), nullptr);
    // `a` is already above `d` (a, c, d), so this would close a loop in the tree; it has to throw.
    EXPECT_THROW(d->addSubview(a), ProgrammingError);
    d->removeFromSuperview();
    EXPECT_EQ(d->superview(), nullptr);
    EXPECT_TRUE(c->subviews().empty());
}

TEST_F(ViewTest, boundsDoNotCallTheFrameHookButResizingMarksLayout) {
    auto v = UIView::make<HookedView>(Rect{0, 0, 10, 10});
    // Finishes any layout due from creation and empties the record, so what follows comes from
    // `setBounds` alone.
    v->layoutIfNeeded();
    v->calls.clear();
    v->setBounds(Rect{0, 0, 30, 40});
    EXPECT_TRUE(v->calls.empty());
    // The centre was (5, 5); with a size of 30 by 40 the origin becomes 5 - 15 = -10 and 5 - 20 =
    // -15.
    EXPECT_EQ(v->frame(), (Rect{-10, -15, 30, 40}));  // the centre stays
    EXPECT_TRUE(v->needsLayout());
    v->setCenter({50, 50});
    v->layoutIfNeeded();
    // The exact list also proves that `setCenter` did not go through `setFrame`.
    EXPECT_EQ(v->calls, std::vector<std::string>{"layoutSubviews"});
    v->setFrame(Rect{1, 2, 3, 4});
    EXPECT_EQ(v->calls.back(), "setFrame");
    EXPECT_EQ(v->center(), (Point{2.5, 4}));
}

TEST_F(ViewTest, convertAppliesOffsetsBoundsOriginsAndTransforms) {
    auto root = UIView::make(Rect{0, 0, 400, 400});
    auto parent = UIView::make(Rect{100, 100, 200, 200});
    auto child = UIView::make(Rect{10, 20, 50, 50});
    root->addSubview(parent);
    parent->addSubview(child);
    EXPECT_EQ(child->convert(Point{0, 0}, root), (Point{110, 120}));
    EXPECT_EQ(root->convert(Point{110, 120}, child), (Point{0, 0}));
    // With a null view the point is taken in the coordinates of the top of the tree. There is no
    // window here, so that is `root`, whose origin is zero.
    EXPECT_EQ(child->convertFrom(Point{110, 120}, nullptr), (Point{0, 0}));

    parent->setTransform(AffineTransform::scale(2, 2));  // about its centre (200, 200)
    // The child's origin (10, 20) lies 90 left of and 80 above the parent's middle (100, 100).
    // Doubled, that is 180 and 160 from (200, 200), which gives (20, 40).
    EXPECT_EQ(child->convert(Point{0, 0}, root), (Point{20, 40}));
    EXPECT_EQ(child->convert(Rect{0, 0, 50, 50}, root.get()), (Rect{20, 40, 100, 100}));
    EXPECT_EQ(parent->frame(), (Rect{0, 0, 400, 400}));

    parent->setTransform(AffineTransform::identity());
    parent->setBounds(Rect{0, 15, 200, 200});  // scrolled by 15
    // The bounds origin is subtracted on the way up: 100 + 20 - 15 = 105. The transform was reset
    // first so that only the scroll counts.
    EXPECT_EQ(child->convert(Point{0, 0}, root), (Point{110, 105}));
}

TEST_F(ViewTest, hitTestSkipsHiddenTransparentAndNonInteractiveViews) {
    auto root = UIView::make(Rect{0, 0, 100, 100});
    auto back = UIView::make(Rect{0, 0, 100, 100});
    auto front = UIView::make(Rect{0, 0, 50, 50});
    root->addSubview(back);
    root->addSubview(front);
    EXPECT_EQ(root->hitTest({10, 10}), front);
    EXPECT_EQ(root->hitTest({70, 70}), back);
    EXPECT_EQ(root->hitTest({170, 70}), nullptr);
    // Each change is undone before the next, so each one alone must make the touch fall through to
    // `back`. An alpha of 0.005 is not zero but already counts as transparent.
    for (auto change : std::vector<std::function<void(bool)>>{
             [&](bool on) { front->setHidden(on); }, [&](bool on) { front->setAlpha(on ? 0.005 : 1); },
             [&](bool on) { front->setUserInteractionEnabled(!on); }}) {
        change(true);
        EXPECT_EQ(root->hitTest({10, 10}), back);
        change(false);
    }
}

TEST_F(ViewTest, windowSafeAreaAndMoveNotifications) {
    auto window = UIView::make<UIWindow>(Rect{0, 0, 375, 812});
    window->setSafeAreaInsets({44, 0, 34, 0});
    auto v = UIView::make<HookedView>(Rect{0, 20, 375, 100});
    EXPECT_EQ(v->window(), nullptr);
    EXPECT_EQ(v->safeAreaInsets(), EdgeInsets{});
    window->addSubview(v);
    EXPECT_EQ(v->window(), window);
    // The view starts 20 points down, so 44 - 20 = 24 points of the top inset still cover it. Its
    // bottom edge at 120 is far from the bottom inset.
    EXPECT_EQ(v->safeAreaInsets(), (EdgeInsets{24, 0, 0, 0}));
    v->setFrame(Rect{0, 712, 375, 100});
    // Now the bottom edge is at 712 + 100 = 812, the window's own, so the full 34 applies and the
    // top inset no longer reaches the view.
    EXPECT_EQ(v->safeAreaInsets(), (EdgeInsets{0, 0, 34, 0}));
    v->removeFromSuperview();
    // The list starts with the move: neither the frame given at creation nor `addSubview` goes
    // through the `setFrame` override.
    EXPECT_EQ(v->calls, (std::vector<std::string>{"didMoveToWindow", "setFrame", "didLeaveWindow"}));
}

TEST_F(ViewTest, keyWindowAndItsApplication) {
    EXPECT_EQ(UIApplication::shared().keyWindow(), nullptr);
    auto window = UIView::make<UIWindow>(Rect{0, 0, 320, 480});
    window->makeKeyAndVisible();
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_EQ(UIApplication::shared().windows().size(), 1u);
    // This drops the test's reference. The key window then reads null, so the application must not
    // keep the window alive.
    window.reset();
    EXPECT_EQ(UIApplication::shared().keyWindow(), nullptr);
}

TEST_F(ViewTest, tintIsInheritedAndAppearanceDefaultsReachOnlyNewViews) {
    auto parent = UIView::make();
    auto child = UIView::make();
    parent->addSubview(child);
    EXPECT_EQ(child->tintColor(), (UIColor{0, 122.0 / 255.0, 1, 1}));
    parent->setTintColor(UIColor::red());
    EXPECT_EQ(child->tintColor(), UIColor::red());

    // Created before the defaults are registered, and added to the red parent only afterwards:
    // what counts is when a view is made, not when it joins a tree.
    auto before = UIView::make<UITextField>();
    AppearanceRegistry::shared().setTintColor(AppearanceViewKind::textField, UIColor::green());
    AppearanceRegistry::shared().setTintColor(AppearanceViewKind::textView, UIColor::blue());
    auto after = UIView::make<UITextField>();
    parent->addSubview(before);
    parent->addSubview(after);
    EXPECT_EQ(before->tintColor(), UIColor::red());  // inherits, no default of its own
    EXPECT_EQ(after->tintColor(), UIColor::green());
    EXPECT_EQ(UIView::make<UITextView>()->tintColor(), UIColor::blue());
}

TEST_F(ViewTest, autoresizingMaskFollowsTheSuperviewsSize) {
    auto parent = UIView::make(Rect{0, 0, 100, 100});
    auto fill = UIView::make(Rect{10, 10, 80, 80});
    fill->setAutoresizingMask(UIViewAutoresizing::flexibleWidth | UIViewAutoresizing::flexibleHeight);
    auto pinned = UIView::make(Rect{70, 0, 30, 20});
    pinned->setAutoresizingMask(UIViewAutoresizing::flexibleLeftMargin);
    parent->addSubview(fill);
    parent->addSubview(pinned);
    parent->setFrame(Rect{0, 0, 200, 150});
    // The parent grows by 100 and 50. A flexible width and height take all of it (80 + 100, 80 +
    // 50) and the margins stay; for `pinned` the left margin takes the 100, so x goes from 70 to
    // 170.
    EXPECT_EQ(fill->frame(), (Rect{10, 10, 180, 130}));
    EXPECT_EQ(pinned->frame(), (Rect{170, 0, 30, 20}));
}

TEST_F(ViewTest, layerDisplaysOnceOnALaterTurnThroughItsView) {
    auto v = UIView::make<HookedView>();
    v->setNeedsDisplay();
    v->layer()->setNeedsDisplay();
    EXPECT_TRUE(v->calls.empty());
    clock.runUntilIdle();
    EXPECT_EQ(v->calls, std::vector<std::string>{"display"});
    EXPECT_EQ(v->layoutCounters().setNeedsDisplay, 1);
    // The view passes its own mark on to the layer, so the layer counts two marks and the view
    // one. Both are served by a single display.
    EXPECT_EQ(v->layer()->setNeedsDisplayCount(), 2);
}

// Display and layout are posted for later turns; what is dropped before then never runs, and
// what displays or lays out asks for a new turn the next time it is marked.
TEST_F(ViewTest, pendingDisplayAndLayoutRunOncePerMarkAndNeverAfterTheirOwnerIsGone) {
    auto window = UIView::make<UIWindow>(Rect{0, 0, 100, 80});
    auto kept = UIView::make<HookedView>(Rect{0, 0, 20, 20});
    window->addSubview(kept);
    clock.runUntilIdle();
    kept->calls.clear();
    // Repeating the round shows that running the work clears the mark: if it stayed set, a later
    // round would not schedule anything and the counts would be 0.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        kept->setNeedsDisplay();
        kept->setNeedsLayout();
        auto dropped = UIView::make<HookedView>(Rect{0, 0, 10, 10});
        dropped->setNeedsDisplay();
        auto droppedWindow = UIView::make<UIWindow>(Rect{0, 0, 50, 50});
        // This view outlives its window, so its record can still be read after the run. The layout
        // it asked for depended on the window and must vanish with it.
        auto inDroppedWindow = UIView::make<HookedView>(Rect{0, 0, 10, 10});
        droppedWindow->addSubview(inDroppedWindow);
        inDroppedWindow->setNeedsLayout();
        droppedWindow.reset();
        dropped.reset();
        clock.runUntilIdle();
        const auto count = [](const HookedView& view, const char* call) {
            return std::count(view.calls.begin(), view.calls.end(), call);
        };
        EXPECT_EQ(count(*kept, "layoutSubviews"), 1);
        EXPECT_EQ(count(*kept, "display"), 1);
        EXPECT_EQ(count(*inDroppedWindow, "layoutSubviews"), 0);
        kept->calls.clear();
    }
}

// A view whose backing layer is of another class (as a camera preview's is).
class ShapeBackedView : public UIView {
public:
    // The layer is handed to the base constructor, so the view has its shape layer from the start
    // and the frame is applied to that layer.
    explicit ShapeBackedView(const Rect& frame) : UIView(frame, std::make_shared<CAShapeLayer>()) {}
    std::shared_ptr<CAShapeLayer> shapeLayer() const {
        return std::dynamic_pointer_cast<CAShapeLayer>(layer());
    }
};

TEST_F(ViewTest, aSubclassCanChooseItsBackingLayersClass) {
    auto v = UIView::make<ShapeBackedView>(Rect{5, 6, 70, 30});
    ASSERT_NE(v->shapeLayer(), nullptr);
    EXPECT_EQ(v->layer()->owningView(), v.get());
    EXPECT_EQ(v->layer()->frame(), (Rect{5, 6, 70, 30}));
    EXPECT_EQ(v->bounds(), (Rect{0, 0, 70, 30}));
    v->setCenter({100, 100});
    EXPECT_EQ(v->shapeLayer()->position(), (Point{100, 100}));
}

TEST_F(ViewTest, layerTreeAndMask) {
    auto v = UIView::make(Rect{0, 0, 100, 40});
    auto shape = std::make_shared<CAShapeLayer>();
    shape->setFrame(v->bounds());
    UIBezierPath path;
    path.moveTo({0, 0});
    path.addLineTo({50, 40});
    path.close();
    shape->setPath(path);
    v->layer()->setMask(shape);
    auto sub = std::make_shared<CALayer>();
    v->layer()->addSublayer(sub);
    sub->setZPosition(-1);
    EXPECT_EQ(v->layer()->mask()->frame(), (Rect{0, 0, 100, 40}));
    EXPECT_EQ(*shape->path(), path);
    EXPECT_EQ(sub->superlayer(), v->layer());
    v->setClipsToBounds(true);
    EXPECT_TRUE(v->layer()->masksToBounds());
    sub->removeFromSuperlayer();
    // The mask is still set here, yet the list is empty: a mask is not counted among the
    // sublayers.
    EXPECT_TRUE(v->layer()->sublayers().empty());
}

TEST_F(ViewTest, dumpListsTypeFrameTextHiddenAndAlpha) {
    auto root = UIView::make(Rect{0, 0, 320, 480});
    auto field = UIView::make<UITextField>(Rect{10, 20.5, 100, 30});
    field->setText("Hi \"you\"");
    auto hidden = UIView::make(Rect{0, 0, 1, 1});
    hidden->setHidden(true);
    hidden->setAlpha(0.25);
    root->addSubview(field);
    field->addSubview(hidden);
    // Two spaces of indent mark each level, quotes in the text are escaped, and a hidden view is
    // still listed. `hidden` and `alpha` appear only on the view where they were changed.
    EXPECT_EQ(ViewTreeDump::dump(*root),
              "UIView (0 0 320 480)\n"
              "  UITextField (10 20.5 100 30) \"Hi \\\"you\\\"\"\n"
              "    UIView (0 0 1 1) hidden alpha=0.25\n");
}

TEST_F(ViewTest, aLayoutPassWalksTheSubviewsAViewHadWhenItsTurnCame) {
    // A child's layout removes a sibling, adds one, gives itself many subviews and asks for a
    // layout in the middle of the pass (which walks the tree again from the top). The outer
    // pass goes on over the subviews it started with: the removed sibling is still laid out,
    // the added one only by the nested pass.
    std::vector<std::string> log;
    auto root = viewTestLogging(log, "root");
    auto a = viewTestLogging(log, "a");
    auto b = viewTestLogging(log, "b");
    auto c = viewTestLogging(log, "c");
    auto e = viewTestLogging(log, "e");
    for (const auto& child : {a, b, c}) {
        root->addSubview(child);
    }
    // Enough additions to make the subview list of `a` grow repeatedly while the outer pass is
    // still at `a`.
    constexpr int kGrandchildren = 300;
    a->onLayout = [&] {
        b->removeFromSuperview();
        root->addSubview(e);
        for (int i = 0; i < kGrandchildren; ++i) {
            a->addSubview(viewTestLogging(log, "x"));
        }
        c->layoutIfNeeded();
    };
    root->layoutIfNeeded();

    // The nested pass: the root and `a` again (both asked for a layout by the additions),
    // the new subviews of `a`, the rest of the root's current subviews. Then the outer pass:
    // the removed sibling, which it had not reached yet.
    std::vector<std::string> expected{"root", "a", "root", "a"};
    expected.insert(expected.end(), kGrandchildren, "x");
    // `c` appears once although both passes cover it: the nested pass lays it out and clears its
    // mark, so the outer pass skips it. `b` had already left the tree, so the nested pass missed
    // it and its mark was still set.
    expected.insert(expected.end(), {"c", "e", "b"});
    EXPECT_EQ(log, expected);
    EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<UIView>>{a, c, e}));
    EXPECT_EQ(b->superview(), nullptr);
    for (const auto& view : root->subviews()) {
        EXPECT_FALSE(view->needsLayout());
    }

    // A later pass finds nothing left to do.
    log.clear();
    root->layoutIfNeeded();
    EXPECT_TRUE(log.empty());
}

TEST_F(ViewTest, aHitTestWalksTheSubviewsAViewHadWhenItsTurnCame) {
    // The front view's hit test hides it, takes it out of the tree and adds a new front view:
    // the walk goes on, front to back, over the views the parent had when it started, and the
    // next hit test finds the new one.
    std::vector<std::string> log;
    auto root = viewTestLogging(log, "root");
    auto back = viewTestLogging(log, "back");
    auto middle = viewTestLogging(log, "middle", Rect{60, 60, 40, 40});
    auto front = viewTestLogging(log, "front", Rect{0, 0, 50, 50});
    auto added = viewTestLogging(log, "added");
    for (const auto& child : {back, middle, front}) {
        root->addSubview(child);
    }
    front->onHitTest = [&] {
        // Hiding is what makes `front` miss: its base hit test runs after this hook and the point
        // (10, 10) is inside its frame. `middle` is then asked too, but starts at (60, 60), so the
        // answer is `back`.
        front->setHidden(true);
        front->removeFromSuperview();
        root->addSubview(added);
    };
    EXPECT_EQ(root->hitTest({10, 10}), back);
    EXPECT_EQ(log, (std::vector<std::string>{"root", "front", "middle", "back"}));

    log.clear();
    EXPECT_EQ(root->hitTest({10, 10}), added);
    // `added` is now frontmost and covers the point, so the walk stops there and the views behind
    // it are not asked.
    EXPECT_EQ(log, (std::vector<std::string>{"root", "added"}));
}
