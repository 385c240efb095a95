// A base screen that pages a horizontal collection one item at a time: each page is the view's
// width less `padding` on both sides, so a strip `padding` wide of each neighbour shows beside
// the page in the middle. The layout (a horizontally scrolling flow layout, whose direction this
// class never sets) is re-applied on every layout pass, so pages follow the view's size.
//
// A swipe moves at most one page from the page where the drag began and always rests on a
// whole page: a fast release (at least 1 point per millisecond) decelerates onto the page, a
// slower one is finished by an animated scroll. An optional page control, which a subclass or
// the creator places and assigns, follows the page shown. Base collection cells
// (NKCollectionViewCell) hear cellWillDisplay on a later main-loop turn after they are
// displayed and cellDidDisappear as soon as they leave.
//
// The carousel supplies no content: a subclass answers numberOfItemsInSection and
// cellForItemAt for section 0, and every page count is asked of that answer. Its collection
// view, made in code or from a nib, reports its layout passes as viewWillLayoutSubviews. Owns
// its collection view and page control.
// Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/geom/Geometry.hpp"
#include "platform/ui/controllers/UICollectionViewController.hpp"
#include "platform/ui/controllers/UIPageControl.hpp"

class NKCarousselCollectionViewController : public pf::UICollectionViewController {
public:
    static constexpr pf::CGFloat kDefaultPadding = 20.0;
    // A release at least this fast (points per millisecond) decelerates onto its page.
    static constexpr double kDecelerationVelocity = 1.0;

    // init(collectionViewLayout:): a null layout is a new flow layout.
    explicit NKCarousselCollectionViewController(std::shared_ptr<pf::UICollectionViewLayout> layout = nullptr)
        : pf::UICollectionViewController(std::move(layout)) {}
    // init(nibName:bundle:).
    NKCarousselCollectionViewController(std::optional<std::string> nibName,
                                        std::shared_ptr<pf::Bundle> bundle)
        : pf::UICollectionViewController(std::move(nibName), std::move(bundle)) {}

    // Kept for subclasses; the carousel itself never reads or changes it.
    long previousPage = 0;
    // Left and right section inset, taken twice off the view's width to give a page's width.
    pf::CGFloat padding = kDefaultPadding;
    // Top and bottom section inset, taken twice off the view's height to give a page's height.
    pf::CGFloat topBottomMargin = 0.0;
    // The page indicator that follows the page; the carousel never adds it to a view.
    std::shared_ptr<pf::UIPageControl> pageControl;
    // The page a swipe is measured from: set when a drag begins and when a movement ends.
    long currentPage = 0;

    // Gives a flow layout the page size, the insets and no spacing; turns the scroll indicators
    // off whatever the layout.
    virtual void setupLayout();
    virtual pf::CGFloat pageWidth();
    virtual pf::CGFloat pageHeight();
    // Reloads the collection view, then gives the page control the number of items.
    virtual void reloadData();
    // The page shown now: the offset less `padding`, in pages, rounded half up (0 before the
    // first page, and 0 while pages have no width).
    virtual long myPage();
    // Records the page a movement ended on and moves the page control to it.
    virtual void didPageChange(long page);

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    void scrollViewWillBeginDragging(pf::UIScrollView& scrollView) override;
    void scrollViewWillEndDragging(pf::UIScrollView& scrollView, pf::Point velocity,
                                   pf::Point& targetContentOffset) override;
    void scrollViewDidEndDecelerating(pf::UIScrollView& scrollView) override;
    void scrollViewDidEndScrollingAnimation(pf::UIScrollView& scrollView) override;
    void willDisplay(pf::UICollectionView& collectionView, pf::UICollectionViewCell& cell,
                     const pf::IndexPath& indexPath) override;
    void didEndDisplaying(pf::UICollectionView& collectionView, pf::UICollectionViewCell& cell,
                          const pf::IndexPath& indexPath) override;

protected:
    // The loaded collection view; none before the view loads or when it is of another kind.
    std::shared_ptr<pf::UICollectionView> loadedCollectionView() const;
    // The subclass's number of items of section 0; none without a loaded collection view.
    std::optional<long> itemCount();
};
