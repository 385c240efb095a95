/*
 * Decides where each drag of a horizontally paged collection comes to rest and keeps the page
 * control in step with it. The start of a drag stores its page in currentPage, the release picks
 * that page's neighbour or the nearest page, and the end of the movement reports through
 * didPageChange. Layout, page lookup and release all take their step from pageWidth, so an
 * override of it changes the three together.
 */
#include "NKExtensions/screens/NKCarousselCollectionViewController.hpp"

#include <cmath>
#include <limits>

#include "NKExtensions/core/DispatchMainAfter.hpp"
#include "NKExtensions/screens/NKCollectionViewCell.hpp"
#include "platform/ui/core/UIScreen.hpp"
#include "platform/ui/lists/UICollectionViewFlowLayout.hpp"

std::shared_ptr<pf::UICollectionView> NKCarousselCollectionViewController::loadedCollectionView() const {
    return std::dynamic_pointer_cast<pf::UICollectionView>(viewIfLoaded());
}

std::optional<long> NKCarousselCollectionViewController::itemCount() {
    auto collection = loadedCollectionView();
    // None differs from zero: reloadData leaves the page control's count alone for none, but sets
    // it to 0 for an empty section.
    if (!collection) {
        return std::nullopt;
    }
    return numberOfItemsInSection(*collection, 0);
}

void NKCarousselCollectionViewController::viewDidLoad() {
    pf::UICollectionViewController::viewDidLoad();
    reloadData();
}

void NKCarousselCollectionViewController::viewWillLayoutSubviews() {
    pf::UICollectionViewController::viewWillLayoutSubviews();
    setupLayout();
}

void NKCarousselCollectionViewController::setupLayout() {
    auto collection = loadedCollectionView();
    if (!collection) {
        return;
    }
    if (auto flow = collection->flowLayout()) {
        const pf::EdgeInsets inset{topBottomMargin, padding, topBottomMargin, padding};
        const pf::Size size{pageWidth(), pageHeight()};
        // Like the platform's flow layout, a change of its values asks for a new layout.
        const bool changed = !(flow->sectionInset == inset) || !(flow->itemSize == size) ||
                             flow->minimumInteritemSpacing != 0 || flow->minimumLineSpacing != 0;
        // The comparison above needs the old values, so it must stay before these writes. This
        // runs on every layout pass, and invalidating only on a change keeps one pass from asking
        // for the next.
        flow->sectionInset = inset;
        flow->itemSize = size;
        flow->minimumInteritemSpacing = 0;
        flow->minimumLineSpacing = 0;
        if (changed) {
            flow->invalidateLayout();
        }
    }
    collection->showsHorizontalScrollIndicator = false;
    collection->showsVerticalScrollIndicator = false;
}

pf::CGFloat NKCarousselCollectionViewController::pageWidth() {
    return view()->bounds().width() - 2 * padding;
}

pf::CGFloat NKCarousselCollectionViewController::pageHeight() {
    return view()->bounds().height() - 2 * topBottomMargin;
}

void NKCarousselCollectionViewController::reloadData() {
    if (auto collection = loadedCollectionView()) {
        collection->reloadData();
    }
    if (pageControl) {
        if (auto count = itemCount()) {
            pageControl->setNumberOfPages(*count);
        }
    }
}

long NKCarousselCollectionViewController::myPage() {
    auto collection = loadedCollectionView();
    const pf::CGFloat width = pageWidth();
    if (!collection || !(width > 0)) {
        return 0;
    }
    // Adding 0.5 before truncating rounds to the nearest page. With width 280 and padding 20,
    // offset 160 gives 140 / 280 + 0.5 = 1, while offset 159 stays just under 1 and gives page 0.
    const double page = std::trunc((collection->contentOffset().x - padding) / width + 0.5);
    if (!std::isfinite(page) || page <= 0) {
        return 0;
    }
    // Converting a double outside long's range is undefined, so the value is capped first.
    if (page >= static_cast<double>(std::numeric_limits<long>::max())) {
        return std::numeric_limits<long>::max();
    }
    return static_cast<long>(page);
}

void NKCarousselCollectionViewController::didPageChange(long page) {
    currentPage = page;
    if (pageControl) {
        pageControl->setCurrentPage(page);
    }
}

void NKCarousselCollectionViewController::scrollViewWillBeginDragging(pf::UIScrollView&) {
    currentPage = myPage();
}

void NKCarousselCollectionViewController::scrollViewWillEndDragging(pf::UIScrollView& scrollView,
                                                                    pf::Point velocity,
                                                                    pf::Point& targetContentOffset) {
    // A release with speed counts from the page where the drag began, not from the offset reached:
    // begun on page 2, it aims at 3 or 1 however far the finger went.
    long page = velocity.x != 0 ? (velocity.x > 0 ? currentPage + 1 : currentPage - 1) : myPage();
    const long count = itemCount().value_or(0);
    if (page < 0) {
        page = 0;
    } else if (page >= count) {
        // An empty carousel rests at its start.
        page = count > 0 ? count - 1 : 0;
    }
    // No padding is added: with width 280 and padding 20, item 2 starts at 20 + 560, so offset 560
    // shows it 20 points from the left edge.
    const pf::CGFloat x = static_cast<pf::CGFloat>(page) * pageWidth();
    const pf::Point released = scrollView.contentOffset();
    bool moves = false;
    if (std::abs(velocity.x) >= kDecelerationVelocity) {
        targetContentOffset = pf::Point{x, 0};
        moves = !(targetContentOffset == released);
    } else {
        // Aiming at the release point leaves the movement to the animated scroll below, whose
        // rectangle is as large as the bounds so that its left edge lands on the page.
        targetContentOffset = released;
        const pf::Size size = scrollView.bounds().size;
        scrollView.scrollRectToVisible(pf::Rect{x, 0, size.width, size.height}, true);
        moves = !(scrollView.contentOffset() == released);
    }
    // Released where the page already rests, the content does not move, so no end of a
    // deceleration or of a scrolling animation would record the page: record it now.
    if (!moves) {
        didPageChange(myPage());
    }
}

void NKCarousselCollectionViewController::scrollViewDidEndDecelerating(pf::UIScrollView&) {
    didPageChange(myPage());
}

void NKCarousselCollectionViewController::scrollViewDidEndScrollingAnimation(pf::UIScrollView&) {
    didPageChange(myPage());
}

void NKCarousselCollectionViewController::willDisplay(pf::UICollectionView&, pf::UICollectionViewCell& cell,
                                                      const pf::IndexPath&) {
    auto kept = std::dynamic_pointer_cast<NKCollectionViewCell>(cell.weak_from_this().lock());
    if (!kept) {
        return;
    }
    // The closure owns the cell, so it still exists when the later turn runs.
    nk::dispatchMainAfter(0.0, [kept] { kept->cellWillDisplay(); });
}

void NKCarousselCollectionViewController::didEndDisplaying(pf::UICollectionView&,
                                                           pf::UICollectionViewCell& cell,
                                                           const pf::IndexPath&) {
    if (auto* base = dynamic_cast<NKCollectionViewCell*>(&cell)) {
        base->cellDidDisappear();
    }
}
