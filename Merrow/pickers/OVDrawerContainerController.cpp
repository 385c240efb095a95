/*
 * Lays a drawer holding one screen over the bottom of another and turns drags, wheel turns, Escape
 * and calls from outside into drawer heights. Every move ends in layoutDrawer(), which measures
 * the drawer up from the container's bottom edge. m_position is the resting position, and
 * drawerHeight() turns it into points anew at each use, so the delegate may change its heights
 * between calls. A finger drag runs through handlePan(): its start records the height, the
 * reachable positions and the scroll view under the finger, followDrag() works from those records,
 * and snapPosition() chooses where setDrawerPosition() takes the drawer at the end.
 */
#include "Merrow/pickers/OVDrawerContainerController.hpp"

#include <algorithm>
#include <cmath>

#include "NKExtensions/ui/UIViewControllerHelpers.hpp"
#include "platform/ui/core/UIScrollView.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace ov {

std::string describe(OVDrawerPosition position) {
    switch (position) {
        case OVDrawerPosition::collapsed:
            return "collapsed";
        case OVDrawerPosition::partiallyRevealed:
            return "partiallyRevealed";
        case OVDrawerPosition::open:
            return "open";
        case OVDrawerPosition::closed:
            return "closed";
    }
    // Reached only by a value outside the enumerators, since the switch returns for each of them.
    return "";
}

std::string describe(OVDrawerDisplayMode) {
    return "drawer";
}

}  // namespace ov

namespace {

// The fade of a new drawer content.
constexpr double kFadeDuration = 0.3;

// The innermost scroll view from `view` up to `drawer` (not included) whose content is taller
// than it: the content a vertical drag there scrolls.
std::shared_ptr<pf::UIScrollView> verticalScrollView(std::shared_ptr<pf::UIView> view,
                                                     const pf::UIView* drawer) {
    // The walk goes outwards from the hit view, so an inner list wins over a scroll view around
    // it. A null start, as when the hit test finds nothing, ends the loop at once.
    for (; view && view.get() != drawer; view = view->superview()) {
        auto scroll = std::dynamic_pointer_cast<pf::UIScrollView>(view);
        // A scroll view without vertical range, such as a strip that only moves sideways, is
        // passed over so that the list around it can be found.
        if (scroll && scroll->maximumContentOffset().y > scroll->minimumContentOffset().y) {
            return scroll;
        }
    }
    return nullptr;
}

}  // namespace

OVDrawerContainerController::OVDrawerContainerController(std::shared_ptr<pf::UIViewController> primaryContent,
                                                         std::shared_ptr<pf::UIViewController> drawerContent)
    : m_primary(std::move(primaryContent)), m_drawer(std::move(drawerContent)) {}

void OVDrawerContainerController::loadView() {
    auto root = pf::UIView::make(pf::Rect{0, 0, 375, 667});
    // The drawer view starts with no height at the bottom edge and gets its real height from
    // layoutDrawer(). It clips, so content that needs more room than the drawer has does not show
    // outside it.
    m_drawerView = pf::UIView::make(pf::Rect{0, root->bounds().height(), root->bounds().width(), 0});
    m_drawerView->setClipsToBounds(true);
    setView(root);
}

void OVDrawerContainerController::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    auto root = view();
    if (m_primary) {
        addChild(m_primary);
        auto primaryView = m_primary->view();
        primaryView->setFrame(root->bounds());
        root->addSubview(primaryView);
        m_primary->didMove(std::static_pointer_cast<pf::UIViewController>(shared_from_this()));
    }
    // Added after the primary view, so the drawer lies over it.
    root->addSubview(m_drawerView);
    // The container owns the recognizer and the recognizer keeps the closure, so a strong capture
    // here would form a cycle that keeps both alive.
    std::weak_ptr<OVDrawerContainerController> weakSelf =
        std::static_pointer_cast<OVDrawerContainerController>(shared_from_this());
    m_pan = std::make_shared<pf::UIPanGestureRecognizer>();
    m_pan->addTarget(shared_from_this(),
                     pf::Selector("handlePan", [weakSelf](pf::NSObject&, pf::NSObject& sender) {
                         auto self = weakSelf.lock();
                         auto* pan = dynamic_cast<pf::UIPanGestureRecognizer*>(&sender);
                         if (self && pan != nullptr) {
                             self->handlePan(*pan);
                         }
                     }));
    m_pan->setDelegate(std::static_pointer_cast<OVDrawerContainerController>(shared_from_this()));
    m_pan->followsScrollWheel = true;
    m_drawerView->addGestureRecognizer(m_pan);
    embedDrawerContent();
}

void OVDrawerContainerController::viewDidLayoutSubviews() {
    pf::UIViewController::viewDidLayoutSubviews();
    if (m_primary && m_primary->isViewLoaded()) {
        m_primary->view()->setFrame(view()->bounds());
    }
    // A layout pass during a drag would throw the drawer from the finger back to its resting
    // height. The end of the drag lays it out again.
    if (!m_dragging) {
        layoutDrawer(drawerHeight(m_position));
    }
}

std::shared_ptr<OVDrawerContentDelegate> OVDrawerContainerController::contentDelegate() const {
    // Null both when there is no drawer content and when the content does not adopt the delegate,
    // so callers have one case to test.
    return std::dynamic_pointer_cast<OVDrawerContentDelegate>(m_drawer);
}

// Needs the drawer view to exist: viewDidLoad() calls it for the content held by then,
// setDrawerContentViewController() for a content that comes later.
void OVDrawerContainerController::embedDrawerContent() {
    if (!m_drawer) {
        return;
    }
    addChild(m_drawer);
    auto content = m_drawer->view();
    content->setFrame(m_drawerView->bounds());
    m_drawerView->addSubview(content);
    m_drawer->didMove(std::static_pointer_cast<pf::UIViewController>(shared_from_this()));
    // The container's own appearance is already over here, so the new child gets its pair of
    // appearance calls by hand.
    if (appearanceState() == AppearanceState::appeared) {
        m_drawer->beginAppearanceTransition(true, false);
        m_drawer->endAppearanceTransition();
    }
    layoutDrawer(drawerHeight(m_position));
}

void OVDrawerContainerController::setDrawerContentViewController(
    std::shared_ptr<pf::UIViewController> controller, bool animated) {
    // Setting the content already held does nothing; going on would take it out and embed it
    // again.
    if (controller == m_drawer) {
        return;
    }
    if (m_drawer) {
        m_drawer->willMove(nullptr);
        // Asking for view() would make the view of a content that never had one, just to remove
        // it.
        if (m_drawer->isViewLoaded()) {
            m_drawer->view()->removeFromSuperview();
        }
        m_drawer->removeFromParent();
    }
    m_drawer = std::move(controller);
    // Before the container's view exists the content is only stored; viewDidLoad() embeds it.
    if (!isViewLoaded()) {
        return;
    }
    embedDrawerContent();
    if (animated && m_drawer) {
        auto content = m_drawer->view();
        content->setAlpha(0);
        pf::UIView::animate(kFadeDuration, [content] { content->setAlpha(1); });
    }
}

pf::CGFloat OVDrawerContainerController::drawerHeight(OVDrawerPosition position) {
    // In a container 667 points high the open height is 667 - 20 = 647, and a delegate that asks
    // for 700 gets 647. A container lower than the gap gives 0, not a negative height. Without a
    // delegate the collapsed and partially revealed drawers have no height.
    const pf::CGFloat openHeight = std::max<pf::CGFloat>(0, view()->bounds().height() - kTopInset);
    auto delegate = contentDelegate();
    switch (position) {
        case OVDrawerPosition::collapsed:
            return delegate ? std::min(openHeight, delegate->collapsedDrawerHeight(m_bottomSafeArea)) : 0;
        case OVDrawerPosition::partiallyRevealed:
            return delegate ? std::min(openHeight, delegate->partialRevealDrawerHeight(m_bottomSafeArea)) : 0;
        case OVDrawerPosition::open:
            return openHeight;
        case OVDrawerPosition::closed:
            return 0;
    }
    return 0;
}

void OVDrawerContainerController::layoutDrawer(pf::CGFloat height) {
    const auto bounds = view()->bounds();
    m_drawerView->setFrame(pf::Rect{0, bounds.height() - height, bounds.width(), height});
    if (m_drawer && m_drawer->isViewLoaded()) {
        auto content = m_drawer->view();
        content->setFrame(m_drawerView->bounds());
        // Laying the content out at once brings its scroll ranges up to date with the new height
        // before followDrag() or choicesShowAtRest() reads them, and lets its subviews move within
        // the same animation.
        content->layoutIfNeeded();
    }
}

// A call with the current position is not skipped: it tells the delegate and lays the drawer out
// again, which is how a drag that snaps back to where it started returns to its exact height.
// Without a delegate any position is accepted.
void OVDrawerContainerController::setDrawerPosition(OVDrawerPosition position, bool animated) {
    auto delegate = contentDelegate();
    if (delegate) {
        const auto supported = delegate->supportedDrawerPositions();
        if (std::find(supported.begin(), supported.end(), position) == supported.end()) {
            return;
        }
    }
    loadViewIfNeeded();
    // Set before the delegate is told, so that its callback reads the new position. The height is
    // asked for only after the callback, because the delegate may change its heights there.
    m_position = position;
    if (delegate) {
        delegate->drawerPositionDidChange(*this, m_bottomSafeArea);
    }
    // The content may have moved the drawer on from its callback; that move laid it out.
    if (m_position != position) {
        return;
    }
    const pf::CGFloat height = drawerHeight(position);
    if (animated) {
        // Starting from the current state lets a move that begins during another go on from where
        // the drawer is on the screen.
        pf::UIView::animate(animationDuration, 0, animationSpringDamping, animationSpringInitialVelocity,
                            pf::UIViewAnimationOptions::beginFromCurrentState,
                            [this, height] { layoutDrawer(height); });
    } else {
        layoutDrawer(height);
    }
}

void OVDrawerContainerController::setBottomSafeArea(pf::CGFloat inset) {
    m_bottomSafeArea = inset;
    // The delegate's heights depend on the inset, so the drawer is laid out again at the same
    // position, without a position callback. Before the view exists the inset is only stored.
    if (isViewLoaded()) {
        layoutDrawer(drawerHeight(m_position));
    }
}

std::vector<OVDrawerPosition> OVDrawerContainerController::supportedPositions() const {
    auto delegate = contentDelegate();
    // Without a delegate the other two positions would have no height, so they are not offered.
    return delegate ? delegate->supportedDrawerPositions()
                    : std::vector<OVDrawerPosition>{OVDrawerPosition::open, OVDrawerPosition::closed};
}

std::vector<OVDrawerPosition> OVDrawerContainerController::handPositions() {
    auto positions = supportedPositions();
    // Closing the drawer is the screen's own move (when its next input is not in the drawer):
    // a drawer the hand closed could not be brought back, and its question not answered.
    std::erase(positions, OVDrawerPosition::closed);
    // With all four positions supported and the drawer partially revealed, only partially revealed
    // is left. An open drawer is exempt: its choices are measured at the open height, where they
    // may well show whole, and the filter would then keep the hand from lowering it.
    if (m_position != OVDrawerPosition::open && choicesShowAtRest()) {
        // Every choice shows where the drawer rests: the hand neither opens it nor lowers it.
        std::erase_if(positions, [](OVDrawerPosition position) {
            return position == OVDrawerPosition::open || position == OVDrawerPosition::collapsed;
        });
    }
    return positions;
}

bool OVDrawerContainerController::choicesShowAtRest() const {
    auto delegate = contentDelegate();
    auto choices = delegate ? delegate->drawerChoicesScrollView() : nullptr;
    // Without a scroll view to measure, the choices do not count as shown, so the hand keeps all
    // its positions.
    if (!choices) {
        return false;
    }
    // Laid out where the drawer rests, the choices show whole when their scroll view has
    // nowhere to go.
    return choices->maximumContentOffset().y - choices->minimumContentOffset().y <= kShownSlack;
}

std::optional<bool> OVDrawerContainerController::gestureRecognizerShouldBegin(
    pf::UIGestureRecognizer& recognizer) {
    // Only a wheel turn of the drawer's own pan is decided here; finger drags and other
    // recognizers get no answer.
    if (&recognizer != m_pan.get() || !m_pan->isScrollWheel()) {
        return std::nullopt;
    }
    const pf::Point translation = m_pan->translation(nullptr);
    // handlePan() applies the same two tests in the same order when the turn ends, so both must
    // change together.
    return choicesScrolledByWheel(translation) || wheelPosition(translation).has_value();
}

std::optional<bool> OVDrawerContainerController::gestureRecognizerShouldPrecedeScrollView(
    pf::UIGestureRecognizer& recognizer, pf::UIScrollView& scrollView, pf::Point translation) {
    // Equal movement on both axes counts as vertical: a translation of (5, 5) passes this test.
    if (&recognizer != m_pan.get() || !scrollView.isDescendant(m_drawerView.get()) ||
        std::abs(translation.y) < std::abs(translation.x)) {
        return false;
    }
    const pf::CGFloat height = m_drawerView->frame().height();
    const bool up = translation.y < 0;
    // Going down, the content first scrolls back to its top.
    if (!up && scrollView.contentOffset().y > scrollView.minimumContentOffset().y) {
        return false;
    }
    const auto reachable = handPositions();
    // The drawer takes the drag only if a reachable position lies beyond the height shown. At the
    // highest one a drag up finds none, so the scroll view keeps it.
    return std::any_of(reachable.begin(), reachable.end(), [&](OVDrawerPosition position) {
        const pf::CGFloat other = drawerHeight(position);
        return up ? other > height : other < height;
    });
}

std::optional<OVDrawerPosition> OVDrawerContainerController::wheelPosition(pf::Point translation) {
    if (m_dragging || translation.y == 0 || std::abs(translation.y) < std::abs(translation.x)) {
        return std::nullopt;
    }
    // A turn that would move the content down (a finger going up) raises the drawer; the wheel
    // neither collapses nor closes it.
    const pf::CGFloat height = m_drawerView->frame().height();
    const bool up = translation.y < 0;
    // The nearest height beyond the present one makes a turn move one step. With partially
    // revealed at 300 and open at 647, a turn up from 100 gives 300 and a turn up from 300 gives
    // 647. The strict comparisons leave out the height the drawer already has.
    return nearestPosition(handPositions(), height, [&](OVDrawerPosition position) {
        const pf::CGFloat other = drawerHeight(position);
        return (position == OVDrawerPosition::partiallyRevealed || position == OVDrawerPosition::open) &&
               (up ? other > height : other < height);
    });
}

std::shared_ptr<pf::UIScrollView> OVDrawerContainerController::choicesScrolledByWheel(
    pf::Point translation) const {
    auto delegate = contentDelegate();
    auto choices = delegate ? delegate->drawerChoicesScrollView() : nullptr;
    // Choices that cannot scroll now, or that a finger is dragging, give null, and the callers
    // then try wheelPosition().
    if (m_dragging || !choices || !choices->isScrollEnabled() || choices->isDragging() ||
        std::abs(translation.y) < std::abs(translation.x)) {
        return nullptr;
    }
    // A turn that moves the content down (translation up) scrolls towards the choices' end.
    const pf::CGFloat y = choices->contentOffset().y;
    // Choices already at their end in the turn's direction do not move, and neither does a turn
    // with no vertical part.
    const bool moves = translation.y < 0 ? y < choices->maximumContentOffset().y
                                         : translation.y > 0 && y > choices->minimumContentOffset().y;
    return moves ? choices : nullptr;
}

std::optional<OVDrawerPosition> OVDrawerContainerController::nearestPosition(
    const std::vector<OVDrawerPosition>& positions, pf::CGFloat height,
    const std::function<bool(OVDrawerPosition)>& accepts) {
    std::optional<OVDrawerPosition> best;
    pf::CGFloat bestDistance = 0;
    for (auto position : positions) {
        const pf::CGFloat distance = std::abs(drawerHeight(position) - height);
        // The strict comparison gives a tie to the position listed first: at height 200, positions
        // at 100 and 300 are equally near. An empty list, or one with nothing accepted, gives no
        // position.
        if (accepts(position) && (!best || distance < bestDistance)) {
            best = position;
            bestDistance = distance;
        }
    }
    return best;
}

pf::CGFloat OVDrawerContainerController::followDrag(pf::UIPanGestureRecognizer& pan) {
    // The drawer follows the finger between the lowest and the highest position the drag may
    // take it to; with none, it stays where the drag found it.
    pf::CGFloat bottom = m_dragStartHeight;
    pf::CGFloat top = m_dragStartHeight;
    for (std::size_t i = 0; i < m_dragPositions.size(); ++i) {
        const pf::CGFloat height = drawerHeight(m_dragPositions[i]);
        // The first position replaces the start height instead of joining it, so a drag that
        // starts outside the reachable heights is pulled into them.
        bottom = i == 0 ? height : std::min(bottom, height);
        top = i == 0 ? height : std::max(top, height);
    }
    // Translation grows downwards and height upwards, hence the minus. From 300 with a translation
    // of -400 the wanted height is 700; with a top of 647 the drawer shows 647 and the content
    // scrolls on by 53.
    const pf::CGFloat wanted = m_dragStartHeight - pan.translation(view().get()).y;
    const pf::CGFloat shown = std::clamp(wanted, bottom, top);
    // Comes before the scrolling below, whose limits depend on the content's size at this height.
    layoutDrawer(shown);
    if (auto scroll = m_dragScrollView.lock()) {
        // Past that height the finger scrolls the content on from where the drag found it.
        const pf::CGFloat y = std::clamp(m_dragStartOffset.y + std::max<pf::CGFloat>(0, wanted - top),
                                         scroll->minimumContentOffset().y, scroll->maximumContentOffset().y);
        // The offset is worked out from the start of the drag, not from the present offset, so
        // repeated calls do not add up and moving the finger back undoes the scrolling.
        scroll->setContentOffset({m_dragStartOffset.x, y});
    }
    return shown;
}

// With positions at 100, 300 and 647, a drag from 300 up by 30 shows 330. The nearest is 300, but
// 30 is over the threshold of 20, so the drawer goes on to 647; a drag of 15 returns to 300.
// `moved` is the finger's way, which can be longer than the drawer's. With no position onward the
// nearest one is taken.
std::optional<OVDrawerPosition> OVDrawerContainerController::snapPosition(pf::CGFloat shown,
                                                                          pf::CGFloat moved) {
    const auto nearest = nearestPosition(m_dragPositions, shown, [](OVDrawerPosition) { return true; });
    if (!nearest || std::abs(moved) <= kSnapThreshold) {
        return nearest;
    }
    // A longer drag does not fall back to where it started: it goes on to the nearest position
    // past its start in its direction.
    const auto onward = nearestPosition(m_dragPositions, shown, [&](OVDrawerPosition position) {
        const pf::CGFloat height = drawerHeight(position);
        return moved > 0 ? height > m_dragStartHeight : height < m_dragStartHeight;
    });
    return onward ? onward : nearest;
}

void OVDrawerContainerController::handlePan(pf::UIPanGestureRecognizer& pan) {
    if (pan.isScrollWheel()) {
        // A wheel turn acts once, when it ends, and returns before the drag states below, so it
        // leaves the drag's records untouched.
        if (pan.state() == pf::UIGestureRecognizerState::ended) {
            const pf::Point translation = pan.translation(nullptr);
            if (auto choices = choicesScrolledByWheel(translation)) {
                // The pan's translation follows a finger, the wheel's the opposite way: (0, -40)
                // is passed on as (0, 40), towards the end of the choices.
                choices->userScrollWheel({-translation.x, -translation.y});
            } else if (auto next = wheelPosition(translation)) {
                setDrawerPosition(*next, true);
            }
        }
        return;
    }
    switch (pan.state()) {
        case pf::UIGestureRecognizerState::began: {
            // Fixed for the whole drag: followDrag() resizes the content, so asking again midway
            // would measure the choices at a height where the drawer does not rest.
            m_dragPositions = handPositions();
            m_dragging = true;
            m_dragStartHeight = m_drawerView->frame().height();
            // The content under the point where the finger landed.
            const pf::Point at = pan.location(m_drawerView.get());
            // The pan may begin after the finger has moved, so its translation is taken off: a
            // finger now at y 80 that moved by -10 landed at 90.
            const pf::Point moved = pan.translation(m_drawerView.get());
            auto scroll = verticalScrollView(m_drawerView->hitTest({at.x - moved.x, at.y - moved.y}),
                                             m_drawerView.get());
            m_dragScrollView = scroll;
            m_dragStartOffset = scroll ? scroll->contentOffset() : pf::Point{};
            break;
        }
        case pf::UIGestureRecognizerState::changed:
            followDrag(pan);
            break;
        case pf::UIGestureRecognizerState::ended:
        case pf::UIGestureRecognizerState::cancelled:
        case pf::UIGestureRecognizerState::failed: {
            // Cleared before the drawer settles, so that layout passes set its height again. A
            // cancelled or failed drag settles as a finished one does, and does not leave the
            // drawer between two positions.
            m_dragging = false;
            const pf::CGFloat shown = followDrag(pan);
            m_dragScrollView.reset();
            // snapPosition() counts up as positive, the opposite of the translation.
            const auto next = snapPosition(shown, -pan.translation(view().get()).y);
            if (next) {
                setDrawerPosition(*next, true);
            } else {
                // No position was open to the hand, so the drawer goes back to the height of the
                // position it still has.
                layoutDrawer(drawerHeight(m_position));
            }
            break;
        }
        default:
            break;
    }
}

bool OVDrawerContainerController::userPressEscape() {
    // The drawer view is null until the container's view is loaded; the key then goes straight to
    // the primary content.
    if (m_position != OVDrawerPosition::closed && m_drawerView) {
        if (m_drawer && m_drawer->userPressEscape()) {
            return true;
        }
        auto window = m_drawerView->window();
        auto typing = std::dynamic_pointer_cast<pf::UIView>(window ? window->firstResponder() : nullptr);
        if (typing && typing->isDescendant(m_drawerView.get())) {
            m_drawerView->endEditing(false);
            return true;
        }
        if (m_position == OVDrawerPosition::open) {
            setDrawerPosition(OVDrawerPosition::partiallyRevealed, true);
            // setDrawerPosition() ignores a position the content does not support, and the
            // delegate may move the drawer elsewhere. The key counts as used only if the drawer
            // ended up here; otherwise the primary content gets it.
            if (m_position == OVDrawerPosition::partiallyRevealed) {
                return true;
            }
        }
    }
    return m_primary && m_primary->userPressEscape();
}
