// Pages shown one at a time, moved by swiping (scroll style) or in code.
//
// Its view holds a paging scroll view three pages wide whose resting content offset is one
// page (the current page sits in the middle). A user swipe (a drag of the scroll view let go
// past half a page, or flicked towards a side; `userSwipe` in code) asks the data source for
// the neighbour, tells the delegate it will transition, moves the
// offset towards the neighbour, then either settles on it (completed) or springs back, and
// tells the delegate it finished. `setViewControllers` shows pages in code without the
// delegate; its completion runs on the main loop. Owns the current pages as children; the
// data source and delegate are weak. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/controllers/UIPageViewControllerDataSource.hpp"
#include "platform/ui/controllers/UIPageViewControllerDelegate.hpp"
#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/core/UIScrollView.hpp"
#include "platform/ui/core/UIScrollViewDelegate.hpp"

namespace pf {

class UIPageViewController : public UIViewController {
public:
    // The container runs its children's appearance itself.
    bool shouldAutomaticallyForwardAppearanceMethods() const override { return false; }
    UIPageViewController(
        UIPageViewControllerTransitionStyle transitionStyle = UIPageViewControllerTransitionStyle::scroll,
        UIPageViewControllerNavigationOrientation orientation =
            UIPageViewControllerNavigationOrientation::horizontal);

    UIPageViewControllerTransitionStyle transitionStyle() const { return m_transitionStyle; }
    UIPageViewControllerNavigationOrientation navigationOrientation() const { return m_orientation; }

    std::shared_ptr<UIPageViewControllerDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(const std::shared_ptr<UIPageViewControllerDataSource>& dataSource) {
        m_dataSource = dataSource;
    }
    std::shared_ptr<UIPageViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<UIPageViewControllerDelegate>& delegate) { m_delegate = delegate; }

    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return m_pages; }
    void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers,
                            UIPageViewControllerNavigationDirection direction, bool animated,
                            std::function<void(bool finished)> completion = nullptr);

    // The paging scroll view inside the view (made with the view). Its delegate turns the
    // user's drags into swipes; a delegate set in its place takes the drags over.
    std::shared_ptr<UIScrollView> scrollView();

    // The user swipes towards the next (forward) or previous (reverse) page in `steps` moves,
    // then lifts; with `complete` false the page springs back. False (nothing happens) when
    // the data source has no page on that side.
    bool userSwipe(UIPageViewControllerNavigationDirection direction, bool complete = true, int steps = 4);

    void loadView() override;

private:
    friend class UIPageContainerView;
    void showPage(const std::shared_ptr<UIViewController>& page, bool onScreenCallbacks);
    void layoutPages();
    CGFloat pageLength() const;
    Point restingOffset() const;

    UIPageViewControllerTransitionStyle m_transitionStyle;
    UIPageViewControllerNavigationOrientation m_orientation;
    // Turns a drag of the scroll view into a swipe when the finger lifts.
    std::shared_ptr<UIScrollViewDelegate> m_dragSwipe;
    std::weak_ptr<UIPageViewControllerDataSource> m_dataSource;
    std::weak_ptr<UIPageViewControllerDelegate> m_delegate;
    std::vector<std::shared_ptr<UIViewController>> m_pages;
    std::shared_ptr<UIScrollView> m_scrollView;
};

}  // namespace pf
