/*
 * Stretches a table's header when it is pulled down and works out how far the fake bar has faded
 * in. On load the header is moved into a wrapper, and a manager is made if the navigation
 * controller draws fake bars. Each scroll step then updates the header's top constraint, computes
 * two progress values from the position and hands them to the manager. Appearing runs the same
 * step once by hand.
 */
#include "NKExtensions/screens/NKAdjustableTableViewController.hpp"

#include "NKExtensions/screens/NKAdjustableNavigationController.hpp"
#include "NKExtensions/ui/UIViewHelpers.hpp"
#include "platform/ui/controllers/UIViewControllerTransitionCoordinator.hpp"
#include "platform/ui/core/CALayer.hpp"

// Maps a falling y to a rising progress. With a range of 40, y at kReferenceY gives 0, 10 points
// less gives 0.25, and 40 or more less gives 1. Without a position or full-screen support the
// result is 1, a fully shown bar.
pf::CGFloat NKAdjustableTableViewController::progress(std::optional<pf::CGFloat> startingY,
                                                      pf::CGFloat range) const {
    if (!supportFullScreenNavigation() || !startingY) {
        return 1.0;
    }
    const pf::CGFloat y = *startingY;
    if (y > kReferenceY) {
        return 0.0;
    }
    if (y < kReferenceY - range) {
        return 1.0;
    }
    if (range <= 0) {
        // y is exactly on the line of an empty band.
        return 0.0;
    }
    return (kReferenceY - y) / range;
}

std::optional<pf::CGFloat> NKAdjustableTableViewController::containerY(const pf::UIView& container) {
    auto superview = view()->superview();
    if (!superview) {
        return std::nullopt;
    }
    const auto origin = container.frame().origin;
    auto from = container.superview();
    // Converted into the coordinates of the table's superview, which don't scroll, so the result
    // changes as the table's content moves.
    return superview->convertFrom(origin, from.get()).y;
}

pf::CGFloat NKAdjustableTableViewController::textProgress() {
    if (auto container = adjustableContainer()) {
        return progress(containerY(*container), container->frame().size.height);
    }
    auto table = tableView();
    const auto& header = table->tableHeaderView();
    const pf::CGFloat height = header ? header->frame().size.height : 0;
    // For a header of height H this runs from 0 at offset H - 2 × kReferenceY to 1 at offset H -
    // kReferenceY.
    return progress(height - table->contentOffset().y - kReferenceY, kReferenceY);
}

pf::CGFloat NKAdjustableTableViewController::navAlpha() {
    if (auto container = adjustableContainer()) {
        auto y = containerY(*container);
        if (y) {
            *y -= kNavBarBand;
        }
        return progress(y, kNavBarBand);
    }
    auto table = tableView();
    const auto& header = table->tableHeaderView();
    const pf::CGFloat height = header ? header->frame().size.height : 0;
    // Reaches 1 at offset H - 2 × kReferenceY for a header of height H, again the point where
    // textProgress leaves 0.
    return progress(height - table->contentOffset().y - kReferenceY - kNavBarBand, kNavBarBand);
}

// Meant to run once: a second call would find the wrapper as the table's header and wrap it again.
void NKAdjustableTableViewController::setupHeaderView() {
    auto table = tableView();
    if (table->tableHeaderView()) {
        m_headerView = table->tableHeaderView();
    }
    if (!m_headerView) {
        return;
    }
    // The header is released by the table before it becomes the wrapper's subview. From then on
    // the table sizes the wrapper, and the inner view can stretch past it through its top
    // constraint.
    table->setTableHeaderView(nullptr);
    auto wrapper = std::make_shared<pf::UIView>(m_headerView->bounds());
    nk::addFullScreenView(*wrapper, m_headerView, pf::EdgeInsets{});
    m_headerView->setClipsToBounds(true);
    table->setTableHeaderView(wrapper);
    // Keeps the header behind the rows where the two overlap.
    wrapper->layer()->setZPosition(-1.0);
    adjustHeaderViewFrame();
}

void NKAdjustableTableViewController::adjustHeaderViewFrame() {
    if (!m_headerView) {
        return;
    }
    // The width is required and the height has a low priority of 100, so the header keeps the
    // view's width and its content decides the height.
    const pf::Size size = m_headerView->systemLayoutSizeFitting(
        pf::Size{view()->frame().size.width, kHeaderFittingHeight}, pf::LayoutPriority::required, 100);
    auto table = tableView();
    auto header = table->tableHeaderView();
    if (!header) {
        return;
    }
    header->setFrame(pf::Rect{0, 0, size.width, size.height});
    // Setting the same header again makes the table take up the new height; a changed frame alone
    // would not move the rows.
    table->setTableHeaderView(header);
}

void NKAdjustableTableViewController::adjustConstraint() {
    if (!m_headerView) {
        return;
    }
    if (auto top = nk::getTopConstraint(*m_headerView)) {
        // Pulled down to offset -50, the top edge goes 50 points above the wrapper and the header
        // grows to fill the gap. At offset 120 the constant is 0 and the header just scrolls away.
        top->setConstant(std::min(tableView()->contentOffset().y, pf::CGFloat{0}));
    }
    m_headerView->layoutIfNeeded();
}

void NKAdjustableTableViewController::viewDidLoad() {
    pf::UITableViewController::viewDidLoad();
    setupHeaderView();
    if (std::dynamic_pointer_cast<NKAdjustableNavigationController>(navigationController()) &&
        supportFullScreenNavigation()) {
        navigationMgr = std::make_shared<NKAdjustableNavBarManager>(*this);
        navigationMgr->viewDidLoad();
    }
}

void NKAdjustableTableViewController::viewWillAppear(bool animated) {
    pf::UITableViewController::viewWillAppear(animated);
    // The manager goes first, since it ignores progress until it is marked visible; the call below
    // then sets header and bar for the current offset without waiting for a scroll.
    if (navigationMgr) {
        navigationMgr->viewWillAppear();
    }
    scrollViewDidScroll(*tableView());
}

void NKAdjustableTableViewController::viewWillDisappear(bool animated) {
    if (navigationMgr) {
        navigationMgr->viewWillDissappear();
    }
    pf::UITableViewController::viewWillDisappear(animated);
}

void NKAdjustableTableViewController::viewWillTransition(
    pf::Size size, const std::shared_ptr<pf::UIViewControllerTransitionCoordinator>& coordinator) {
    pf::UITableViewController::viewWillTransition(size, coordinator);
    if (!coordinator) {
        return;
    }
    // Weak, so a pending transition doesn't keep a closed screen alive.
    std::weak_ptr<NKAdjustableTableViewController> weakSelf =
        std::static_pointer_cast<NKAdjustableTableViewController>(shared_from_this());
    auto refit = [weakSelf] {
        if (auto self = weakSelf.lock()) {
            self->adjustHeaderViewFrame();
        }
    };
    // Runs twice, during the animation and at its end, because the header is fitted to the view's
    // width and that is still the old one when this method is called.
    coordinator->animateAlongsideTransition(refit, refit);
}

void NKAdjustableTableViewController::scrollViewDidScroll(pf::UIScrollView&) {
    // Comes first because it lays the header out again, and an adjustable container inside the
    // header must be measured at its new place.
    adjustConstraint();
    if (navigationMgr) {
        navigationMgr->setTransparentNavBarForProgress(navAlpha());
        navigationMgr->setTransformText(textProgress());
    }
}
