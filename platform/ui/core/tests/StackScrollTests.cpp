#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/ScrollViewDriver.hpp"
#include "platform/ui/core/UIScrollView.hpp"
#include "platform/ui/core/UIStackView.hpp"

using namespace pf;

namespace {

class Sized : public UIView {
public:
    explicit Sized(Size s) : m_size(s) {}
    Size intrinsicContentSize() const override { return m_size; }

private:
    Size m_size;
};

// A text of 300 points on one line that wraps into lines of 20 points at narrower widths.
class Wrapping : public UIView {
public:
    Size intrinsicContentSize() const override { return {300, 20}; }
    Size intrinsicContentSizeForWidth(CGFloat width) const override {
        return width >= 300 ? Size{300, 20} : Size{width, 20 * std::ceil(300 / width)};
    }
};

class StackTest : public test::VirtualClockTest {
protected:
    std::shared_ptr<UIStackView> stack = UIView::make<UIStackView>(Rect{0, 0, 200, 300});
    std::shared_ptr<Sized> a = UIView::make<Sized>(Size{40, 20});
    std::shared_ptr<Sized> b = UIView::make<Sized>(Size{60, 30});
    std::shared_ptr<Sized> c = UIView::make<Sized>(Size{80, 40});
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
    EXPECT_EQ(spacer->frame(), (Rect{40, 0, 120, 50}));
    EXPECT_EQ(c->frame(), (Rect{220, 0, 80, 50}));
}

TEST_F(StackTest, fillEquallyAndCentreAlignment) {
    stack->setDistribution(UIStackViewDistribution::fillEqually);
    stack->setAlignment(UIStackViewAlignment::center);
    stack->setSpacing(6);
    stack->setFrame(Rect{0, 0, 312, 60});
    stack->layoutIfNeeded();
    EXPECT_EQ(a->frame(), (Rect{0, 20, 100, 20}));
    EXPECT_EQ(b->frame(), (Rect{106, 15, 100, 30}));
    EXPECT_EQ(c->frame(), (Rect{212, 10, 100, 40}));
}

TEST_F(StackTest, verticalStackWrapsAnArrangedViewWiderThanItself) {
    auto text = UIView::make<Wrapping>();
    stack->addArrangedSubview(text);
    stack->setAxis(UILayoutConstraintAxis::vertical);
    for (auto alignment : {UIStackViewAlignment::center, UIStackViewAlignment::leading}) {
        stack->setAlignment(alignment);
        stack->setFrame(Rect{0, 0, 200, 130});
        stack->layoutIfNeeded();
        EXPECT_EQ(text->frame().width(), 200);
        EXPECT_EQ(text->frame().height(), 40);
        EXPECT_EQ(text->frame().minX(), 0);
    }
    EXPECT_EQ(stack->intrinsicContentSizeForWidth(200).height, 20 + 30 + 40 + 40);
}

TEST_F(StackTest, arrangedListKeepsItsOwnOrderAndRemovalKeepsTheSubview) {
    stack->insertArrangedSubview(c, 0);
    EXPECT_EQ(stack->arrangedSubviews(), (std::vector<std::shared_ptr<UIView>>{c, a, b}));
    EXPECT_EQ(stack->subviews().size(), 3u);
    stack->removeArrangedSubview(a);
    EXPECT_EQ(stack->arrangedSubviews().size(), 2u);
    EXPECT_EQ(a->superview(), stack);
    b->removeFromSuperview();
    EXPECT_EQ(stack->arrangedSubviews(), (std::vector<std::shared_ptr<UIView>>{c}));
    EXPECT_NE(dynamic_cast<UIStackView*>(c->superview().get()), nullptr);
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
    EXPECT_EQ(child->convert(Point{0, 0}, screen), (Point{0, 30}));
}

TEST_F(ScrollTest, animatedScrollEndsOnTheClockAndAPlainOneReportsNothingMore) {
    scroll->scrollRectToVisible(Rect{0, 500, 100, 50}, false);
    EXPECT_EQ(scroll->contentOffset().y, 350);
    clock.advance(1);
    EXPECT_EQ(log->calls, std::vector<std::string>{"didScroll 350"});
    scroll->scrollRectToVisible(Rect{0, 10, 100, 50}, true);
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
    test::dragContent(*scroll, {0, 0}, {0, 1});
    EXPECT_EQ(log->calls, (std::vector<std::string>{"willBeginDragging", "willEndDragging v=1 target=800",
                                                    "didEndDragging stop"}));
}

TEST_F(ScrollTest, draggingPastTheEndBouncesBack) {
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
    EXPECT_EQ(scroll->zoomScale(), 3);
    EXPECT_EQ(log->zoomView->frame().size, (Size{300, 300}));
    EXPECT_EQ(scroll->contentSize(), (Size{300, 300}));
    EXPECT_EQ(log->calls.back(), "didZoom");
}
