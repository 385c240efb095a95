/*
 * Turns a paged carousel into a self-advancing loop. A repeating timer calls moveNextPage, which
 * scrolls one item on; the end of that scroll reaches didPageChange, which sets the dot and, from
 * the extra item, returns to the first. isDummyMode links the two: it changes what
 * numberOfItemsInSection answers, so a reload has to follow each change of it before the next
 * scroll.
 */
#include "NKExtensions/screens/NKCarousselCollectionViewControllerAnimated.hpp"

#include "platform/runtime/Trace.hpp"

NKCarousselCollectionViewControllerAnimated::~NKCarousselCollectionViewControllerAnimated() {
    if (timerAutoChangePage) {
        timerAutoChangePage->invalidate();
    }
}

std::vector<std::any> NKCarousselCollectionViewControllerAnimated::dataContent() {
    pf::trace("to be subclass", pf::LogLevel::Warning);
    return {};
}

std::any NKCarousselCollectionViewControllerAnimated::objectAtIndexPath(const pf::IndexPath& indexPath) {
    const auto elements = dataContent();
    const long count = static_cast<long>(elements.size());
    if (count == 0) {
        return {};
    }
    // The second modulo keeps a negative row in range: with 3 elements, row -1 gives -1, then 2,
    // and row 3 gives 0. The empty case has to return first, as a modulo by 0 is undefined.
    const long index = ((indexPath.row % count) + count) % count;
    return elements[static_cast<std::size_t>(index)];
}

long NKCarousselCollectionViewControllerAnimated::numberOfItemsInSection(pf::UICollectionView&, long) {
    const long count = elementCount();
    return isDummyMode ? count + 1 : count;
}

void NKCarousselCollectionViewControllerAnimated::viewDidLoad() {
    NKCarousselCollectionViewController::viewDidLoad();
    if (pageControl) {
        pageControl->setNumberOfPages(elementCount());
    }
}

void NKCarousselCollectionViewControllerAnimated::viewDidAppear(bool animated) {
    NKCarousselCollectionViewController::viewDidAppear(animated);
    startAutoMove();
    controllerIsVisible = true;
    if (automaticAnimation) {
        moveNextPage();
    }
}

void NKCarousselCollectionViewControllerAnimated::viewWillDisappear(bool animated) {
    NKCarousselCollectionViewController::viewWillDisappear(animated);
    controllerIsVisible = false;
    if (automaticAnimation) {
        stopAutoMove();
    }
}

void NKCarousselCollectionViewControllerAnimated::applicationWillEnterInForeground() {
    if (controllerIsVisible && automaticAnimation) {
        // The background stop left no timer; the end of this scroll restarts it through
        // didPageChange.
        moveNextPage();
    }
}

void NKCarousselCollectionViewControllerAnimated::applicationDidEnterInBackground() {
    if (controllerIsVisible && automaticAnimation) {
        stopAutoMove();
    }
}

void NKCarousselCollectionViewControllerAnimated::scrollViewWillBeginDragging(pf::UIScrollView& scrollView) {
    NKCarousselCollectionViewController::scrollViewWillBeginDragging(scrollView);
    stopAutoMove();
}

void NKCarousselCollectionViewControllerAnimated::startAutoMove() {
    // Replacing the pointer alone would not invalidate the old timer, so stopping first keeps two
    // from running at once.
    stopAutoMove();
    std::weak_ptr<NKCarousselCollectionViewControllerAnimated> weakSelf =
        std::static_pointer_cast<NKCarousselCollectionViewControllerAnimated>(shared_from_this());
    timerAutoChangePage = pf::Timer::scheduled<NKCarousselCollectionViewControllerAnimated>(
        animationDuration, true, weakSelf,
        [](NKCarousselCollectionViewControllerAnimated& carousel, pf::Timer&) { carousel.moveNextPage(); });
}

void NKCarousselCollectionViewControllerAnimated::stopAutoMove() {
    if (timerAutoChangePage) {
        timerAutoChangePage->invalidate();
    }
    // didPageChange takes a null timer as the sign to start a new one, so an invalidated timer
    // must not stay here.
    timerAutoChangePage = nullptr;
}

void NKCarousselCollectionViewControllerAnimated::moveNextPage() {
    const long next = myPage() + 1;
    currentPage = next;
    // With 3 elements and page 2 shown, next is 3: dummy mode raises the count to 4, so move
    // accepts item 3, which objectAtIndexPath maps to element 0. The flag and the reload must come
    // before move.
    if (next == elementCount()) {
        isDummyMode = true;
        if (auto collection = loadedCollectionView()) {
            collection->reloadData();
        }
    }
    move(currentPage);
}

void NKCarousselCollectionViewControllerAnimated::move(long page) {
    auto collection = loadedCollectionView();
    if (!collection) {
        return;
    }
    if (page < numberOfItemsInSection(*collection, 0)) {
        collection->scrollToItem(pf::IndexPath::forItem(page, 0),
                                 pf::UICollectionViewScrollPosition::centeredHorizontally, true);
    }
}

void NKCarousselCollectionViewControllerAnimated::didPageChange(long page) {
    NKCarousselCollectionViewController::didPageChange(currentPage);
    const long count = elementCount();
    if (pageControl) {
        pageControl->setCurrentPage(count > 0 ? ((page % count) + count) % count : 0);
    }
    if (!timerAutoChangePage) {
        startAutoMove();
    }
    if (currentPage == count && isDummyMode) {
        // The flag falls before the reload, so the items are counted without the extra one. Item 0
        // maps to the same element as the item just left, so the jump keeps the same content in
        // view.
        isDummyMode = false;
        currentPage = 0;
        if (auto collection = loadedCollectionView()) {
            collection->reloadData();
            collection->scrollToItem(pf::IndexPath::forItem(0, 0),
                                     pf::UICollectionViewScrollPosition::centeredHorizontally, false);
        }
    }
}
