/*
 * Shows a page in the middle of a scroll view three page lengths long, leaving a slot on either
 * side for a neighbour. userSwipe asks the data source for the neighbour, puts it in its slot,
 * moves the offset towards it and then makes it the page; layoutPages brings page and offset back
 * to the middle. A finger's drag ends in PageDragSwipe, which picks a direction as the finger
 * lifts and calls userSwipe. setViewControllers swaps the pages directly, without sliding. Pages
 * set before the view is loaded wait in m_pages until loadView adds them.
 */
#include "platform/ui/controllers/UIPageViewController.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/runtime/Error.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/ui/controllers/OwnerLayoutView.hpp"
#include "platform/ui/core/UIScreen.hpp"

namespace pf {

// The page view controller's own view: it keeps the scroll view and the pages in place.
class UIPageContainerView final : public OwnerLayoutView<UIPageViewController> {
public:
    using OwnerLayoutView::OwnerLayoutView;

private:
    void layoutOwner(UIPageViewController& owner) override { owner.layoutPages(); }
};

UIPageViewController::UIPageViewController(UIPageViewControllerTransitionStyle transitionStyle,
                                           UIPageViewControllerNavigationOrientation orientation)
    : m_transitionStyle(transitionStyle), m_orientation(orientation) {}

// The scroll view is made in loadView, so the view is loaded first.
std::shared_ptr<UIScrollView> UIPageViewController::scrollView() {
    loadViewIfNeeded();
    return m_scrollView;
}

namespace {

// A drag of the pages' scroll view: where the finger lifts, a page turns when the content moved
// past half a page or was flicked towards that side; otherwise it springs back. The scroll view
// does not coast: the turn (or the spring back) puts it at rest.
class PageDragSwipe : public UIScrollViewDelegate {
public:
    explicit PageDragSwipe(const std::shared_ptr<UIPageViewController>& pages) : m_pages(pages) {}

    // Decides the turn but does not make it; scrollViewDidEndDragging does. Movement is measured
    // from the resting offset of one page length. With pages 320 wide, lifting at offset 500 gives
    // 180, past the half of 160, and turns forward; lifting at 350 gives 30 and turns only at a
    // speed above 0.3.
    void scrollViewWillEndDragging(UIScrollView& scrollView, Point velocity, Point& target) override {
        m_turn.reset();
        const CGFloat length = along(scrollView.bounds().size.width, scrollView.bounds().size.height);
        const CGFloat moved = along(scrollView.contentOffset().x, scrollView.contentOffset().y) - length;
        const CGFloat speed = along(velocity.x, velocity.y);
        // Points per millisecond: a flick, as against a finger that stops before it lifts.
        constexpr CGFloat kFlickSpeed = 0.3;
        if (moved > length / 2 || (moved > 0 && speed > kFlickSpeed)) {
            m_turn = UIPageViewControllerNavigationDirection::forward;
        } else if (moved < -length / 2 || (moved < 0 && speed < -kFlickSpeed)) {
            m_turn = UIPageViewControllerNavigationDirection::reverse;
        }
        // Aiming at the present offset leaves the scroll view no distance to coast.
        target = scrollView.contentOffset();
    }

    void scrollViewDidEndDragging(UIScrollView& scrollView, bool) override {
        auto pages = m_pages.lock();
        if (!pages) {
            return;
        }
        const CGFloat length = along(scrollView.bounds().size.width, scrollView.bounds().size.height);
        // Back to rest before the turn, since userSwipe starts its own movement from one page
        // length. The two calls give (length, 0) for horizontal pages and (0, length) for vertical
        // ones.
        scrollView.setContentOffset({along(length, 0), along(0, length)});
        // The exchange empties m_turn, so one decision cannot turn two pages.
        if (auto turn = std::exchange(m_turn, std::nullopt)) {
            pages->userSwipe(*turn);
        }
    }

private:
    // The part of a size, offset or velocity along the direction the pages turn.
    CGFloat along(CGFloat x, CGFloat y) const {
        auto pages = m_pages.lock();
        return !pages ||
                       pages->navigationOrientation() == UIPageViewControllerNavigationOrientation::horizontal
                   ? x
                   : y;
    }

    // Weak, so that handling drags does not keep the controller alive.
    std::weak_ptr<UIPageViewController> m_pages;
    std::optional<UIPageViewControllerNavigationDirection> m_turn;
};

}  // namespace

void UIPageViewController::loadView() {
    auto root = std::make_shared<UIPageContainerView>(
        UIScreen::main().bounds(), std::static_pointer_cast<UIPageViewController>(shared_from_this()));
    m_scrollView = std::make_shared<UIScrollView>(root->bounds());
    m_scrollView->isPagingEnabled = true;
    m_scrollView->showsHorizontalScrollIndicator = false;
    m_scrollView->showsVerticalScrollIndicator = false;
    m_dragSwipe =
        std::make_shared<PageDragSwipe>(std::static_pointer_cast<UIPageViewController>(shared_from_this()));
    m_scrollView->setDelegate(m_dragSwipe);
    root->addSubview(m_scrollView);
    // The view must be set before the pages are shown, because showPage reads its size through
    // viewIfLoaded.
    setView(root);
    for (const auto& page : m_pages) {
        showPage(page, false);
    }
    layoutPages();
}

// The page's extent in the direction of turning, 0 while no view is loaded.
CGFloat UIPageViewController::pageLength() const {
    auto root = viewIfLoaded();
    if (!root) {
        return 0;
    }
    return m_orientation == UIPageViewControllerNavigationOrientation::horizontal
               ? root->bounds().size.width
               : root->bounds().size.height;
}

Point UIPageViewController::restingOffset() const {
    const CGFloat length = pageLength();
    return m_orientation == UIPageViewControllerNavigationOrientation::horizontal ? Point{length, 0}
                                                                                  : Point{0, length};
}

// For horizontal pages 320 wide the content is 960 wide, the page covers 320 to 640 and the
// resting offset is 320. Vertical pages use the height in the same way.
void UIPageViewController::layoutPages() {
    auto root = viewIfLoaded();
    if (!root || !m_scrollView) {
        return;
    }
    const Size size = root->bounds().size;
    m_scrollView->setFrame(Rect{0, 0, size.width, size.height});
    const bool horizontal = m_orientation == UIPageViewControllerNavigationOrientation::horizontal;
    m_scrollView->setContentSize(horizontal ? Size{size.width * 3, size.height}
                                            : Size{size.width, size.height * 3});
    for (const auto& page : m_pages) {
        if (auto view = page->viewIfLoaded(); view && view->superview() == m_scrollView) {
            view->setFrame(horizontal ? Rect{size.width, 0, size.width, size.height}
                                      : Rect{0, size.height, size.width, size.height});
        }
    }
    // A layout pass in the middle of a drag must not pull the content from under the finger.
    if (!m_scrollView->isDragging()) {
        m_scrollView->setContentOffset(restingOffset());
    }
}

// Puts a page's view in the middle slot, loading it if needed. Without a scroll view it returns
// early, and loadView calls it again for the pages held by then.
void UIPageViewController::showPage(const std::shared_ptr<UIViewController>& page, bool) {
    if (!m_scrollView) {
        return;
    }
    auto view = page->view();
    const Size size = viewIfLoaded()->bounds().size;
    const bool horizontal = m_orientation == UIPageViewControllerNavigationOrientation::horizontal;
    view->setFrame(horizontal ? Rect{size.width, 0, size.width, size.height}
                              : Rect{0, size.height, size.width, size.height});
    m_scrollView->addSubview(view);
}

// The direction and the animated flag are ignored. On screen, the new pages begin to appear first,
// then the old ones disappear and leave, and last the new views go in and their transitions end.
void UIPageViewController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers,
                                              UIPageViewControllerNavigationDirection, bool,
                                              std::function<void(bool)> completion) {
    precondition(!controllers.empty() && controllers.front() != nullptr,
                 "setViewControllers of a page view controller needs a page");
    precondition(m_transitionStyle != UIPageViewControllerTransitionStyle::scroll || controllers.size() == 1,
                 "a scrolling page view controller shows one page at a time");
    auto self = std::static_pointer_cast<UIViewController>(shared_from_this());
    const bool onScreen =
        appearanceState() == AppearanceState::appeared || appearanceState() == AppearanceState::appearing;
    // A copy that keeps the old pages alive while they are taken out.
    auto previous = m_pages;
    for (const auto& page : controllers) {
        // A page that is already a child, such as one kept from the previous set, is not added
        // twice.
        if (page->parent() != self) {
            addChild(page);
        }
        if (onScreen) {
            page->beginAppearanceTransition(true, false);
        }
    }
    for (const auto& old : previous) {
        if (std::find(controllers.begin(), controllers.end(), old) != controllers.end()) {
            continue;
        }
        old->willMove(nullptr);
        if (onScreen) {
            old->beginAppearanceTransition(false, false);
        }
        if (auto view = old->viewIfLoaded()) {
            view->removeFromSuperview();
        }
        if (onScreen) {
            old->endAppearanceTransition();
        }
        old->removeFromParent();
    }
    m_pages = std::move(controllers);
    for (const auto& page : m_pages) {
        showPage(page, onScreen);
        if (onScreen) {
            page->endAppearanceTransition();
        }
        page->didMove(self);
    }
    layoutPages();
    if (completion) {
        // Handed to the main loop instead of being called here, so the completion does not run in
        // the middle of the caller's work.
        post([completion = std::move(completion)] { completion(true); });
    }
}

// Turns to the neighbour in the given direction, or with complete false goes halfway and comes
// back. True means that a neighbour was found, even if the turn was abandoned; without a page, a
// data source or a neighbour nothing moves and the result is false.
bool UIPageViewController::userSwipe(UIPageViewControllerNavigationDirection direction, bool complete,
                                     int steps) {
    precondition(steps > 0, "a swipe needs at least one step");
    loadViewIfNeeded();
    auto dataSource = m_dataSource.lock();
    if (m_pages.empty() || !dataSource) {
        return false;
    }
    auto current = m_pages.front();
    const bool forward = direction == UIPageViewControllerNavigationDirection::forward;
    auto next = forward ? dataSource->viewControllerAfter(*this, current)
                        : dataSource->viewControllerBefore(*this, current);
    if (!next) {
        return false;
    }
    auto self = std::static_pointer_cast<UIViewController>(shared_from_this());
    auto delegate = m_delegate.lock();
    const bool onScreen =
        appearanceState() == AppearanceState::appeared || appearanceState() == AppearanceState::appearing;
    const bool horizontal = m_orientation == UIPageViewControllerNavigationOrientation::horizontal;
    const Size size = viewIfLoaded()->bounds().size;
    const CGFloat length = pageLength();

    addChild(next);
    auto nextView = next->view();
    // With a length of 320 the next page starts at 640 and the one before at 0, on either side of
    // the current page at 320.
    const CGFloat slot = forward ? 2 * length : 0;
    nextView->setFrame(horizontal ? Rect{slot, 0, size.width, size.height}
                                  : Rect{0, slot, size.width, size.height});
    m_scrollView->addSubview(nextView);
    if (delegate) {
        delegate->willTransitionTo(*this, {next});
    }
    if (onScreen) {
        current->beginAppearanceTransition(false, true);
        next->beginAppearanceTransition(true, true);
    }
    const CGFloat sign = forward ? 1 : -1;
    const CGFloat travel = complete ? length : length / 2;
    // Starts from the resting offset. With a length of 320 and 4 steps, a full forward turn goes
    // through 400, 480, 560 and 640; an abandoned one through 360, 400, 440 and 480.
    for (int i = 1; i <= steps; ++i) {
        const CGFloat along = length + sign * travel * i / steps;
        m_scrollView->setContentOffset(horizontal ? Point{along, 0} : Point{0, along});
    }

    if (complete) {
        current->willMove(nullptr);
        if (auto view = current->viewIfLoaded()) {
            view->removeFromSuperview();
        }
        current->removeFromParent();
        // m_pages must name the new page before layoutPages runs, as that call moves its view from
        // the side slot to the middle and resets the offset to match.
        m_pages = {next};
        next->didMove(self);
        layoutPages();
        if (onScreen) {
            current->endAppearanceTransition();
            next->endAppearanceTransition();
        }
        if (delegate) {
            delegate->didFinishAnimating(*this, true, {current}, true);
        }
        return true;
    }

    m_scrollView->setContentOffset(restingOffset());
    // Both transitions are reversed before they are ended, so they finish with the current page
    // appearing and the neighbour disappearing.
    if (onScreen) {
        next->beginAppearanceTransition(false, true);
        current->beginAppearanceTransition(true, true);
    }
    next->willMove(nullptr);
    nextView->removeFromSuperview();
    next->removeFromParent();
    if (onScreen) {
        next->endAppearanceTransition();
        current->endAppearanceTransition();
    }
    if (delegate) {
        // The last argument is false here and true after a full turn, which is how the delegate
        // tells the two apart.
        delegate->didFinishAnimating(*this, true, {current}, false);
    }
    return true;
}

}  // namespace pf
