// A table screen that opens with a large table header above its rows. While the table scrolls:
// - the header stretches: pulled below the top, it grows taller instead of leaving a gap;
// - inside the fake-bar navigation (an NKAdjustableNavigationController whose container holds
//   this screen), its NKAdjustableNavBarManager fades the container's fake bar in as the header
//   scrolls away (navAlpha) and slides the title and subtitle into the bar (textProgress).
//
// Both progress values compare a vertical position with the line y = 64 through
// progress(startingY:range:): 0 above the line, rising linearly to 1 at 64 − range. Without
// an adjustableContainer() the position is the header's bottom edge on screen; a subclass may
// return a view of its own (a block inside the header) whose position drives them instead,
// and may answer false to supportFullScreenNavigation (no manager, every progress 1).
//
// The header is taken out of the table when the view loads, wrapped in a view drawn behind
// the rows, and re-fitted to the view's width when the view changes size. Owns its manager.
// Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "NKExtensions/screens/NKAdjustableNavBarManager.hpp"
#include "platform/geom/Geometry.hpp"
#include "platform/ui/controllers/UITableViewController.hpp"

class NKAdjustableTableViewController : public pf::UITableViewController {
public:
    // The line that both progress values measure against, and the band of the bar's fade
    // above the band of the labels' slide.
    static constexpr pf::CGFloat kReferenceY = 64.0;
    static constexpr pf::CGFloat kNavBarBand = 44.0;
    // The fitting height's target when the header is measured.
    static constexpr pf::CGFloat kHeaderFittingHeight = 1000.0;

    explicit NKAdjustableTableViewController(pf::UITableViewStyle style = pf::UITableViewStyle::plain)
        : pf::UITableViewController(style) {}
    NKAdjustableTableViewController(std::optional<std::string> nibName, std::shared_ptr<pf::Bundle> bundle)
        : pf::UITableViewController(std::move(nibName), std::move(bundle)) {}

    std::shared_ptr<NKAdjustableNavBarManager> navigationMgr;

    virtual bool supportFullScreenNavigation() const { return true; }
    // A view whose position drives the progress values instead of the header's; none here.
    virtual std::shared_ptr<pf::UIView> adjustableContainer() { return nullptr; }

    // 1 without full-screen navigation or without a position; 0 when `startingY` is below
    // (greater than) the line; 1 when it is more than `range` above it; linear in between.
    virtual pf::CGFloat progress(std::optional<pf::CGFloat> startingY, pf::CGFloat range) const;
    // Drives the labels' slide.
    virtual pf::CGFloat textProgress();
    // Drives the fake bar's alpha: the same measure moved 44 points down.
    virtual pf::CGFloat navAlpha();

    virtual void setupHeaderView();
    virtual void adjustHeaderViewFrame();
    virtual void adjustConstraint();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // A change of the view's size (a rotation) re-fits the header during the change and again
    // when it ends.
    void viewWillTransition(
        pf::Size size,
        const std::shared_ptr<pf::UIViewControllerTransitionCoordinator>& coordinator) override;
    void scrollViewDidScroll(pf::UIScrollView& scrollView) override;

protected:
    // The header the table had when it loaded (no longer the table's header view: its wrapper is).
    const std::shared_ptr<pf::UIView>& headerView() const { return m_headerView; }

private:
    // The container view's top in the coordinates of the view's superview; none without one.
    std::optional<pf::CGFloat> containerY(const pf::UIView& container);

    std::shared_ptr<pf::UIView> m_headerView;
};
