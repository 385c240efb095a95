// A paging carousel that advances by itself, one page every `animationDuration` seconds, and
// runs without end: from the last element it scrolls forward onto an extra item that shows the
// first element again (dummy mode), then, once that scroll has ended, drops the extra item and
// jumps back to the real first item without animation, so the content seems to loop.
//
// The repeating timer runs from viewDidAppear on and is restarted after every finished movement
// when it is not running. A user drag stops it; it starts again when the page has settled, so
// the next advance comes a full period after the drag. With `automaticAnimation`, appearing
// also advances at once, and disappearing or going to the background stops the timer; whoever
// owns the carousel calls applicationWillEnterInForeground and applicationDidEnterInBackground
// (the class observes no notification).
//
// A subclass gives the elements through dataContent() (read afresh at every use) and the cells
// through cellForItemAt, asking objectAtIndexPath for the element an item shows. The inherited
// page control, when assigned, shows one dot per element. Owns its timer, which holds the
// carousel weakly and stops when the carousel goes. Main thread.
#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "NKExtensions/screens/NKCarousselCollectionViewController.hpp"
#include "platform/runtime/Timer.hpp"

class NKCarousselCollectionViewControllerAnimated : public NKCarousselCollectionViewController {
public:
    static constexpr double kDefaultAnimationDuration = 8.0;

    // init(collectionViewLayout:): a null layout is a new flow layout.
    explicit NKCarousselCollectionViewControllerAnimated(
        std::shared_ptr<pf::UICollectionViewLayout> layout = nullptr)
        : NKCarousselCollectionViewController(std::move(layout)) {}
    // init(nibName:bundle:).
    NKCarousselCollectionViewControllerAnimated(std::optional<std::string> nibName,
                                                std::shared_ptr<pf::Bundle> bundle)
        : NKCarousselCollectionViewController(std::move(nibName), std::move(bundle)) {}
    ~NKCarousselCollectionViewControllerAnimated() override;

    // The timer's interval, in seconds.
    double animationDuration = kDefaultAnimationDuration;
    // The running repeating timer; none while stopped.
    std::shared_ptr<pf::Timer> timerAutoChangePage;
    // When set, appearing advances at once and disappearing or the background stops the timer.
    bool automaticAnimation = false;
    // True from viewDidAppear to viewWillDisappear.
    bool controllerIsVisible = false;
    // True while the extra item after the last element exists.
    bool isDummyMode = false;

    // The elements; a subclass overrides it. This one traces "to be subclass" and has none.
    virtual std::vector<std::any> dataContent();
    // The element item `indexPath.row` shows: the row modulo the element count (none without
    // elements).
    virtual std::any objectAtIndexPath(const pf::IndexPath& indexPath);
    // While visible and with automaticAnimation: advances one page.
    virtual void applicationWillEnterInForeground();
    // While visible and with automaticAnimation: stops the timer.
    virtual void applicationDidEnterInBackground();
    // Stops the timer, then schedules a new repeating one that calls moveNextPage.
    virtual void startAutoMove();
    // Invalidates and forgets the timer.
    virtual void stopAutoMove();
    // Scrolls, animated, to item `page` when it exists; otherwise nothing happens.
    virtual void move(long page);
    // Advances one item from the page shown, switching dummy mode on to pass the last element.
    virtual void moveNextPage();
    // Records the end of a movement, shows the element's dot, restarts a stopped timer and,
    // on the extra item, jumps back to the first item.
    void didPageChange(long page) override;

    // The element count, plus the extra item in dummy mode, whatever the section.
    long numberOfItemsInSection(pf::UICollectionView& collectionView, long section) override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void scrollViewWillBeginDragging(pf::UIScrollView& scrollView) override;

private:
    long elementCount() { return static_cast<long>(dataContent().size()); }
};
