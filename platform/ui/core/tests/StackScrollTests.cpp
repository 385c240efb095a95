/*
 * Checks two containers that place their own content: stack views, which share out length among
 * arranged views, and scroll views, which move their bounds over a larger content. The stack tests
 * measure a stack, lay it out at a given frame and compare child frames; wrapping content has a
 * height that depends on its width, so measuring and layout must agree on the widths. The scroll
 * tests drive offsets, drags and zooms and read the delegate's log, where the order of entries
 * matters as much as the values. The end of an animated scroll is reported only once the virtual
 * clock has advanced.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/ScrollViewDriver.hpp"
#include "platform/ui/core/NSLayoutConstraint.hpp"
#include "platform/ui/core/UIScrollView.hpp"
#include "platform/ui/core/UIStackView.hpp"

using namespace pf;

namespace {

class StackScrollSized : public UIView {
public:
    explicit StackScrollSized(Size s) : m_size(s) {}
    Size intrinsicContentSize() const override { return m_size; }

private:
    Size m_size;
};

// A text of 300 points on one line that wraps into lines of 20 points at narrower widths.
class WideText : public UIView {
public:
    Size intrinsicContentSize() const override { return {300, 20}; }
    Size intrinsicContentSizeForWidth(CGFloat width) const override {
        // At 200 points, 300 / 200 is rounded up to 2 lines, which gives a height of 40.
        return width >= 300 ? Size{300, 20} : Size{width, 20 * std::ceil(300 / width)};
    }
};

// The natural widths add up to 40 + 60 + 80 = 180, which the fill test below counts on. The axis
// is horizontal until a test changes it.
class StackTest : public test::VirtualClockTest {
protected:
    std::shared_ptr<UIStackView> stack = UIView::make<UIStackView>(Rect{0, 0, 200, 300});
    std::shared_ptr<StackScrollSized> a = UIView::make<StackScrollSized>(Size{40, 20});
    std::shared_ptr<StackScrollSized> b = UIView::make<StackScrollSized>(Size{60, 30});
    std::shared_ptr<StackScrollSized> c = UIView::make<StackScrollSized>(Size{80, 40});
    StackTest() {
        for (const auto& v : {a, b, c}) {
            stack->addArrangedSubview(v);
        }
    }
};

}  // namespace

TEST_F(StackTest, verticalStackSkipsHiddenViewsAndSpacesTheRest) {
    stack->setAxis(UILayoutConstraintAxis::vertical);
    stack->setSpacing(10);
    stack->setAlignment(UIStackViewAlignment::leading);
    b->setHidden(true);
    // A hidden view loses both its length and its gap: 20 + 10 + 40 = 70, as wide as the widest,
    // 80. Shown again, b adds 30 and a second gap, which gives 110.
    EXPECT_EQ(stack->intrinsicContentSize(), (Size{80, 70}));
    stack->setFrame(Rect{0, 0, 200, 70});
    stack->layoutIfNeeded();
    EXPECT_EQ(a->frame(), (Rect{0, 0, 40, 20}));
    EXPECT_EQ(c->frame(), (Rect{0, 30, 80, 40}));
    b->setHidden(false);
    EXPECT_TRUE(stack->needsLayout());
    EXPECT_EQ(stack->intrinsicContentSize(), (Size{80, 110}));
}

TEST_F(StackTest, fillGivesTheExtraToAViewWithoutNaturalLength) {
    auto spacer = UIView::make();
    stack->insertArrangedSubview(spacer, 1);
    stack->setFrame(Rect{0, 0, 300, 50});
    stack->layoutIfNeeded();  // horizontal, fill, alignment fill
    EXPECT_EQ(a->frame(), (Rect{0, 0, 40, 50}));
    // The other three keep their 180 points, and the plain view, which has no natural width, takes
    // the remaining 300 − 180 = 120.
    EXPECT_EQ(spacer->frame(), (Rect{40, 0, 120, 50}));
    EXPECT_EQ(c->frame(), (Rect{220, 0, 80, 50}));
}

TEST_F(StackTest, fillEquallyAndCentreAlignment) {
    stack->setDistribution(UIStackViewDistribution::fillEqually);
    stack->setAlignment(UIStackViewAlignment::center);
    stack->setSpacing(6);
    stack->setFrame(Rect{0, 0, 312, 60});
    stack->layoutIfNeeded();
    // Two gaps of 6 leave 300 points, 100 for each view whatever its natural width. Across the
    // axis each keeps its height and is centred, here at (60 − 20) / 2 = 20.
    EXPECT_EQ(a->frame(), (Rect{0, 20, 100, 20}));
    EXPECT_EQ(b->frame(), (Rect{106, 15, 100, 30}));
    EXPECT_EQ(c->frame(), (Rect{212, 10, 100, 40}));
}

TEST_F(StackTest, verticalStackWrapsAnArrangedViewWiderThanItself) {
    auto text = UIView::make<WideText>();
    stack->addArrangedSubview(text);
    stack->setAxis(UILayoutConstraintAxis::vertical);
    for (auto alignment : {UIStackViewAlignment::center, UIStackViewAlignment::leading}) {
        stack->setAlignment(alignment);
        // 130 is exactly 20 + 30 + 40 + 40 with the text on two lines, so no view has to stretch
        // or shrink.
        stack->setFrame(Rect{0, 0, 200, 130});
        stack->layoutIfNeeded();
        EXPECT_EQ(text->frame().width(), 200);
        EXPECT_EQ(text->frame().height(), 40);
        // Centring the unwrapped 300 points in 200 would put the text at −50, so its width has to
        // be cut first.
        EXPECT_EQ(text->frame().minX(), 0);
    }
    EXPECT_EQ(stack->intrinsicContentSizeForWidth(200).height, 20 + 30 + 40 + 40);
}

TEST_F(StackTest, arrangedListKeepsItsOwnOrderAndRemovalKeepsTheSubview) {
    // c is already arranged, so this moves it to the front instead of listing it twice, and the
    // subviews stay three.
    stack->insertArrangedSubview(c, 0);
    EXPECT_EQ(stack->arrangedSubviews(), (std::vector<std::shared_ptr<UIView>>{c, a, b}));
    EXPECT_EQ(stack->subviews().size(), 3u);
    // Leaving the arranged list does not take the view out of the hierarchy, while
    // removeFromSuperview below ends both.
    stack->removeArrangedSubview(a);
    EXPECT_EQ(stack->arrangedSubviews().size(), 2u);
    EXPECT_EQ(a->superview(), stack);
    b->removeFromSuperview();
    EXPECT_EQ(stack->arrangedSubviews(), (std::vector<std::shared_ptr<UIView>>{c}));
    EXPECT_NE(dynamic_cast<UIStackView*>(c->superview().get()), nullptr);
}

namespace {

// Text-like content: `length` points on one line of 10 points, wrapping into as many lines
// as a narrower width needs.
class Wrapping : public UIView {
public:
    explicit Wrapping(CGFloat length) : m_length(length) {}
    Size intrinsicContentSize() const override { return {m_length, 10}; }
    Size intrinsicContentSizeForWidth(CGFloat width) const override {
        // The floor of 1 keeps a width of zero from dividing by zero. 300 points at a width of 146
        // give about 2.05, rounded up to 3 lines and 30 points.
        return {std::min(width, m_length), 10 * std::ceil(m_length / std::max(width, 1.0))};
    }

private:
    CGFloat m_length;
};

// A view laid out by constraints with only a least width.
std::shared_ptr<UIView> spacerOfAtLeast(CGFloat width) {
    auto spacer = UIView::make();
    spacer->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The constraint names no other view, so it can be active before the spacer has a superview,
    // and it stays in force when the spacer moves to another stack.
    spacer->widthAnchor().constraintGreaterThanOrEqualToConstant(width)->setActive(true);
    return spacer;
}

}  // namespace

TEST(StackFillTest, contentThatIsTooLongWrapsAndTheSpacerKeepsItsLeastWidth) {
    // A bubble row: text of 300 points beside a spacer of at least 50, in 200 points.
    auto row = UIView::make<UIStackView>(Rect{0, 0, 200, 100});
    row->setSpacing(4);
    row->setAlignment(UIStackViewAlignment::center);
    auto text = UIView::make<Wrapping>(300);
    auto spacer = spacerOfAtLeast(50);
    row->addArrangedSubview(text);
    row->addArrangedSubview(spacer);
    EXPECT_EQ(row->intrinsicContentSize(), (Size{300 + 4 + 50, 10}));
    EXPECT_EQ(row->intrinsicContentSizeForWidth(200).height, 30);  // 146 points: three lines
    row->layoutIfNeeded();
    // The text gets 200 − 4 − 50 = 146 points, and its three lines are centred at (100 − 30) / 2 =
    // 35.
    EXPECT_EQ(text->frame(), (Rect{0, 35, 146, 30}));
    EXPECT_EQ(spacer->frame().minX(), 150);
    EXPECT_EQ(spacer->frame().width(), 50);

    // Short text keeps its own width; the spacer takes the rest, on either side.
    auto shortText = UIView::make<Wrapping>(60);
    row->insertArrangedSubview(shortText, 0);
    text->removeFromSuperview();
    // The spacer is already in the row, so this moves it ahead of the short text. It gets 200 − 60
    // − 4 = 136 points, and the text starts at 140.
    row->insertArrangedSubview(spacer, 0);
    row->layoutIfNeeded();
    EXPECT_EQ(spacer->frame().width(), 136);
    EXPECT_EQ(shortText->frame(), (Rect{140, 45, 60, 10}));
}

TEST(StackFillTest, anEarlierFrameOfAConstrainedViewDoesNotEnterTheSizes) {
    auto row = UIView::make<UIStackView>(Rect{0, 0, 300, 20});
    auto text = UIView::make<Wrapping>(80);
    auto spacer = spacerOfAtLeast(50);
    row->addArrangedSubview(text);
    row->addArrangedSubview(spacer);
    row->layoutIfNeeded();
    // Layout leaves a frame of 300 − 80 = 220 on the spacer. Measuring has to go by its constraint
    // and not by this frame, or the row would go on asking for 300 points.
    EXPECT_EQ(spacer->frame().width(), 220);
    // A narrower row (a reused cell): its natural width is the text and the least spacer.
    EXPECT_EQ(row->intrinsicContentSize().width, 130);
    auto column = UIView::make<UIStackView>();
    column->setAxis(UILayoutConstraintAxis::vertical);
    column->setAlignment(UIStackViewAlignment::leading);
    column->addArrangedSubview(spacer);
    EXPECT_EQ(column->intrinsicContentSize().width, 50);
}

TEST(StackFillTest, theLongestContentShrinksFirst) {
    auto row = UIView::make<UIStackView>(Rect{0, 0, 200, 40});
    auto fixed = UIView::make<Wrapping>(30);
    fixed->setTranslatesAutoresizingMaskIntoConstraints(false);
    fixed->widthAnchor().constraint(30)->setActive(true);
    auto longer = UIView::make<Wrapping>(150);
    auto shorter = UIView::make<Wrapping>(90);
    for (const auto& v : {std::static_pointer_cast<UIView>(fixed), std::static_pointer_cast<UIView>(longer),
                          std::static_pointer_cast<UIView>(shorter)}) {
        row->addArrangedSubview(v);
    }
    row->layoutIfNeeded();  // 270 points in 200: the longer gives 60, then both give 5
    EXPECT_EQ(fixed->frame().width(), 30);
    EXPECT_EQ(longer->frame().width(), 85);
    EXPECT_EQ(shorter->frame().width(), 85);
    EXPECT_EQ(shorter->frame().maxX(), 200);
}

TEST(StackFillTest, nestedStacksMeasureAndLayOutEachLevelAtTheWidthItGets) {
    // A column of rows, one of them inside a column of its own: measuring the outer column
    // measures the rows, which measure their content, at every level in turn.
    const auto bubbleRow = [](CGFloat textLength) {
        auto row = UIView::make<UIStackView>();
        row->setSpacing(4);
        row->setAlignment(UIStackViewAlignment::center);
        auto text = UIView::make<Wrapping>(textLength);
        row->addArrangedSubview(text);
        row->addArrangedSubview(spacerOfAtLeast(50));
        return std::make_pair(row, text);
    };
    auto [first, firstText] = bubbleRow(300);
    auto [second, secondText] = bubbleRow(60);
    auto [inner, innerText] = bubbleRow(300);
    auto innerColumn = UIView::make<UIStackView>();
    innerColumn->setAxis(UILayoutConstraintAxis::vertical);
    innerColumn->addArrangedSubview(inner);
    auto column = UIView::make<UIStackView>();
    column->setAxis(UILayoutConstraintAxis::vertical);
    column->setSpacing(5);
    for (const auto& v : {std::static_pointer_cast<UIView>(first), std::static_pointer_cast<UIView>(second),
                          std::static_pointer_cast<UIView>(innerColumn)}) {
        column->addArrangedSubview(v);
    }

    // The rows with long text give it 146 points and three lines, the short row needs one: 30 + 5
    // + 10 + 5 + 30 = 80. Without a width limit each row is one line high, and the widest takes
    // 300 + 4 + 50 = 354.
    EXPECT_EQ(column->intrinsicContentSizeForWidth(200), (Size{200, 30 + 5 + 10 + 5 + 30}));
    EXPECT_EQ(column->intrinsicContentSize(), (Size{354, 10 + 5 + 10 + 5 + 10}));
    column->setFrame(Rect{0, 0, 200, 80});
    column->layoutIfNeeded();
    EXPECT_EQ(first->frame(), (Rect{0, 0, 200, 30}));
    EXPECT_EQ(second->frame(), (Rect{0, 35, 200, 10}));
    EXPECT_EQ(innerColumn->frame(), (Rect{0, 50, 200, 30}));
    // Frames are relative to the parent, so inner is at 0 although its column starts at 50.
    EXPECT_EQ(inner->frame(), (Rect{0, 0, 200, 30}));
    EXPECT_EQ(firstText->frame(), (Rect{0, 0, 146, 30}));
    EXPECT_EQ(secondText->frame(), (Rect{0, 0, 60, 10}));
    EXPECT_EQ(innerText->frame(), (Rect{0, 0, 146, 30}));
}

namespace {

class ScrollLog : public UIScrollViewDelegate {
public:
    std::vector<std::string> calls;
    std::shared_ptr<UIView> zoomView;
    std::optional<Point> retarget;
    void scrollViewDidScroll(UIScrollView& s) override {
        calls.push_back("didScroll " + std::to_string(static_cast<int>(s.contentOffset().y)));
    }
    void scrollViewWillBeginDragging(UIScrollView&) override { calls.push_back("willBeginDragging"); }
    void scrollViewWillEndDragging(UIScrollView&, Point velocity, Point& target) override {
        // The proposed target is logged before any change, so the entry shows what the scroll view
        // worked out; writing to target then changes where it comes to rest.
        calls.push_back("willEndDragging v=" + std::to_string(static_cast<int>(velocity.y)) +
                        " target=" + std::to_string(static_cast<int>(target.y)));
        if (retarget) {
            target = *retarget;
        }
    }
    void scrollViewDidEndDragging(UIScrollView&, bool decelerate) override {
        calls.push_back(std::string("didEndDragging ") + (decelerate ? "decelerate" : "stop"));
    }
    void scrollViewWillBeginDecelerating(UIScrollView&) override { calls.push_back("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(UIScrollView&) override { calls.push_back("didEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(UIScrollView&) override {
        calls.push_back("didEndScrollingAnimation");
    }
    std::shared_ptr<UIView> viewForZooming(UIScrollView&) override { return zoomView; }
    void scrollViewDidZoom(UIScrollView&) override { calls.push_back("didZoom"); }
};

// The view shows 200 of 1000 points, so at rest the offset lies between 0 and 800.
class ScrollTest : public test::VirtualClockTest {
protected:
    std::shared_ptr<UIScrollView> scroll = UIView::make<UIScrollView>(Rect{0, 0, 100, 200});
    std::shared_ptr<ScrollLog> log = std::make_shared<ScrollLog>();
    ScrollTest() {
        scroll->setDelegate(log);
        scroll->setContentSize({100, 1000});
    }
};

}  // namespace

TEST_F(ScrollTest, offsetChangesReportDidScrollAndMoveTheBounds) {
    scroll->setContentOffset({0, 120});
    scroll->setContentOffset({0, 120});  // unchanged: nothing
    EXPECT_EQ(scroll->bounds().origin, (Point{0, 120}));
    EXPECT_EQ(log->calls, std::vector<std::string>{"didScroll 120"});
    auto screen = UIView::make(Rect{0, 0, 100, 400});
    screen->addSubview(scroll);
    auto child = UIView::make(Rect{0, 150, 10, 10});
    scroll->addSubview(child);
    // The child sits at 150 in the content, which is scrolled by 120, so it appears at 30.
    EXPECT_EQ(child->convert(Point{0, 0}, screen), (Point{0, 30}));
}

TEST_F(ScrollTest, animatedScrollEndsOnTheClockAndAPlainOneReportsNothingMore) {
    scroll->scrollRectToVisible(Rect{0, 500, 100, 50}, false);
    // The scroll goes only as far as needed: the rectangle ends at 550 and the view is 200 high,
    // so the offset is 550 − 200 = 350.
    EXPECT_EQ(scroll->contentOffset().y, 350);
    clock.advance(1);
    EXPECT_EQ(log->calls, std::vector<std::string>{"didScroll 350"});
    scroll->scrollRectToVisible(Rect{0, 10, 100, 50}, true);
    // The offset is at its goal at once; the clock decides only when the end is reported. Stopping
    // 0.01 short and then adding it pins down that moment.
    EXPECT_EQ(scroll->contentOffset().y, 10);
    clock.advance(UIScrollView::kScrollAnimationDuration - 0.01);
    EXPECT_EQ(log->calls.back(), "didScroll 10");
    clock.advance(0.01);
    EXPECT_EQ(log->calls.back(), "didEndScrollingAnimation");
    scroll->scrollRectToVisible(Rect{0, 2000, 10, 10}, true);  // clamped to the end
    EXPECT_EQ(scroll->contentOffset().y, 800);
    EXPECT_EQ(scroll->scrollRectToVisibleRequests().size(), 3u);
}

TEST_F(ScrollTest, dragReportsTheSequenceAndTheDelegateMayMoveTheTarget) {
    // The finger moves up 100 points in two moves and lifts at 1 point per millisecond:
    // the deceleration projects 1 × 0.998 / 0.002 = 499 points further.
    test::dragContent(*scroll, {0, -100}, {0, 1}, 2);
    EXPECT_EQ(log->calls,
              (std::vector<std::string>{"willBeginDragging", "didScroll 50", "didScroll 100",
                                        "willEndDragging v=1 target=599", "didEndDragging decelerate",
                                        "willBeginDecelerating", "didScroll 599", "didEndDecelerating"}));
    log->calls.clear();
    log->retarget = Point{0, 599};
    // From 599 the projection would reach 599 + 499 = 1098 and is cut to 800. The delegate then
    // puts the target at 599, where the view already is, so there is nothing to decelerate.
    test::dragContent(*scroll, {0, 0}, {0, 1});
    EXPECT_EQ(log->calls, (std::vector<std::string>{"willBeginDragging", "willEndDragging v=1 target=800",
                                                    "didEndDragging stop"}));
}

TEST_F(ScrollTest, draggingPastTheEndBouncesBack) {
    // Pulling down at offset 0 goes past the top of the content, and the way back to 0 is reported
    // as a deceleration.
    test::dragContent(*scroll, {0, 50});
    EXPECT_EQ(log->calls.back(), "didEndDecelerating");
    EXPECT_EQ(scroll->contentOffset().y, 0);
    scroll->setScrollEnabled(false);
    log->calls.clear();
    test::dragContent(*scroll, {0, -50});
    EXPECT_TRUE(log->calls.empty());
}

TEST_F(ScrollTest, zoomingScalesTheZoomViewWithinTheLimits) {
    log->zoomView = UIView::make(Rect{0, 0, 100, 100});
    scroll->addSubview(log->zoomView);
    scroll->minimumZoomScale = 1;
    scroll->maximumZoomScale = 3;
    scroll->setZoomScale(5, true);
    // 5 is cut to the maximum of 3, so the 100-point view becomes 300 points wide and high. The
    // content size follows it, in place of the 100 by 1000 set by the fixture.
    EXPECT_EQ(scroll->zoomScale(), 3);
    EXPECT_EQ(log->zoomView->frame().size, (Size{300, 300}));
    EXPECT_EQ(scroll->contentSize(), (Size{300, 300}));
    EXPECT_EQ(log->calls.back(), "didZoom");
}
