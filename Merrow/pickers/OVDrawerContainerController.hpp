// The pull-up drawer container: a screen that shows a primary screen full size and, over its
// bottom, a drawer holding another screen (the drawer content). The drawer rests in one of four
// positions: collapsed, partially revealed, open and closed. The content delegate (the drawer
// content when it adopts OVDrawerContentDelegate) gives the collapsed and partially revealed
// heights and the positions it supports, and is told of every position change; the open height
// is the container's own (its height less a top gap).
//
// Moving the drawer tells the delegate, then lays the drawer out at the height the delegate
// gives afterwards (animated with the drawer's spring when asked), unless the delegate moved it
// on meanwhile. A drawer content added while the container is on screen appears at once.
//
// The user drags the drawer by its view, its content included. A vertical drag on the content's
// scroll view moves the drawer while the drawer is below its highest position; once the drawer
// is open the same drag scrolls the content on, and with the content at its top a drag down
// brings the drawer down; other drags scroll the content. The drawer follows the finger only
// between the lowest and the highest position the drag may take it to, and at the end of the
// drag it snaps to the one of those whose height is closest to the height shown, except that a
// drag of more than kSnapThreshold points goes on to a position in its direction. A turn of the
// mouse wheel over the drawer that its content does not take scrolls the content's choices when
// they can move that way (as the turn does over them), else moves the drawer to the next of
// partially revealed and open in the turn's direction. Neither a drag nor the wheel ever closes
// the drawer: closed is a position only setDrawerPosition() takes it to. Nor does either move a
// drawer whose choices all show where it rests, up or down: it stays there.
//
// The container derives from ov::DrawerContainerControllerMark, so that
// ov::drawerContainerController() finds it from the drawer content. It owns both screens as
// children; the delegate is the drawer content itself, read at each use. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/chatinputs/InputSizeHelpers.hpp"
#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/core/UIGestureRecognizerDelegate.hpp"
#include "platform/ui/core/UIPanGestureRecognizer.hpp"

class OVDrawerContainerController;

enum class OVDrawerPosition { collapsed, partiallyRevealed, open, closed };

// How the container shows its drawer; this container always shows it at the bottom.
enum class OVDrawerDisplayMode { drawer };

namespace ov {
std::string describe(OVDrawerPosition position);
std::string describe(OVDrawerDisplayMode mode);
}  // namespace ov

// What the container asks of its drawer content; every height is given the bottom safe-area
// inset of the screen.
class OVDrawerContentDelegate {
public:
    virtual ~OVDrawerContentDelegate() = default;
    virtual pf::CGFloat collapsedDrawerHeight(pf::CGFloat bottomSafeArea) = 0;
    virtual pf::CGFloat partialRevealDrawerHeight(pf::CGFloat bottomSafeArea) = 0;
    virtual std::vector<OVDrawerPosition> supportedDrawerPositions() = 0;
    virtual void drawerPositionDidChange(OVDrawerContainerController& drawer, pf::CGFloat bottomSafeArea) = 0;
    virtual void drawerDisplayModeDidChange(OVDrawerContainerController& drawer) = 0;
    // The scroll view that shows the content's choices, if it has one: the hand opens the
    // drawer only when they need more room than the drawer shows where it rests, and the wheel
    // over the rest of the drawer scrolls them. None by default.
    virtual std::shared_ptr<pf::UIScrollView> drawerChoicesScrollView() { return nullptr; }
};

class OVDrawerContainerController : public pf::UIViewController,
                                    public ov::DrawerContainerControllerMark,
                                    public pf::UIGestureRecognizerDelegate {
public:
    // The gap kept above the open drawer.
    static constexpr pf::CGFloat kTopInset = 20;
    // How far (points) a drag must go for the drawer to move on to a position in its direction.
    static constexpr pf::CGFloat kSnapThreshold = 20;
    // How much of the choices (points) may lie out of view for them to count as all shown.
    static constexpr pf::CGFloat kShownSlack = 0.5;

    OVDrawerContainerController(std::shared_ptr<pf::UIViewController> primaryContent,
                                std::shared_ptr<pf::UIViewController> drawerContent);

    const std::shared_ptr<pf::UIViewController>& primaryContentViewController() const { return m_primary; }
    const std::shared_ptr<pf::UIViewController>& drawerContentViewController() const { return m_drawer; }
    // Replaces the drawer content (the old one leaves); loads the new content's view and lays
    // the drawer out at its current position. `animated` fades the new content in.
    void setDrawerContentViewController(std::shared_ptr<pf::UIViewController> controller, bool animated);

    // The spring of the drawer's moves between positions.
    double animationDuration = 0.3;
    pf::CGFloat animationSpringDamping = 0.75;
    pf::CGFloat animationSpringInitialVelocity = 0;

    OVDrawerPosition drawerPosition() const { return m_position; }
    OVDrawerDisplayMode currentDisplayMode() const { return OVDrawerDisplayMode::drawer; }
    // Moves the drawer to `position` when the content supports it (else nothing): tells the
    // content delegate, then lays the drawer out.
    void setDrawerPosition(OVDrawerPosition position, bool animated);
    // Escape closes what the drawer has on top before the screen goes back: first what the
    // drawer content itself closes, then typing in the drawer ends (its first responder
    // resigns), then an open drawer goes back to rest at partially revealed, animated. A
    // closed drawer leaves the key to the primary content.
    bool userPressEscape() override;

    // The bottom safe-area inset passed to the content delegate; 0 by default.
    pf::CGFloat bottomSafeArea() const { return m_bottomSafeArea; }
    void setBottomSafeArea(pf::CGFloat inset);

    // The height of the drawer in `position`, as the content delegate and the container say.
    pf::CGFloat drawerHeight(OVDrawerPosition position);
    // The view that carries the drawer content (made with the container's view).
    const std::shared_ptr<pf::UIView>& drawerView() const { return m_drawerView; }
    // The drawer content as its delegate; none when it does not adopt the protocol.
    std::shared_ptr<OVDrawerContentDelegate> contentDelegate() const;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // --- the drawer's pan ---
    // A wheel turn begins only when it scrolls the content's choices or moves the drawer.
    std::optional<bool> gestureRecognizerShouldBegin(pf::UIGestureRecognizer& recognizer) override;
    // The drawer takes a vertical drag from its content's scroll view while it can rise, and a
    // drag down while the content is at its top.
    std::optional<bool> gestureRecognizerShouldPrecedeScrollView(pf::UIGestureRecognizer& recognizer,
                                                                 pf::UIScrollView& scrollView,
                                                                 pf::Point translation) override;

private:
    void handlePan(pf::UIPanGestureRecognizer& pan);
    // Lays the drawer out where the drag has brought it, within the heights of the drag's
    // positions (scrolling the content on past the highest) and returns the drawer's height.
    pf::CGFloat followDrag(pf::UIPanGestureRecognizer& pan);
    // Where a drag that started at m_dragStartHeight and moved the drawer by `moved` points
    // (up positive) to `shown` points high comes to rest.
    std::optional<OVDrawerPosition> snapPosition(pf::CGFloat shown, pf::CGFloat moved);
    // The position a wheel turn, as the pan's `translation`, takes the drawer to.
    std::optional<OVDrawerPosition> wheelPosition(pf::Point translation);
    // The content's choices, when a wheel turn of `translation` scrolls them.
    std::shared_ptr<pf::UIScrollView> choicesScrolledByWheel(pf::Point translation) const;
    // The position among `positions` whose height is nearest to `height`, among those
    // `accepts` takes.
    std::optional<OVDrawerPosition> nearestPosition(const std::vector<OVDrawerPosition>& positions,
                                                    pf::CGFloat height,
                                                    const std::function<bool(OVDrawerPosition)>& accepts);
    std::vector<OVDrawerPosition> supportedPositions() const;
    // The supported positions the hand (a drag, the wheel) takes the drawer to from where it
    // rests: all but closed, and only where it rests (not open, not collapsed) while its
    // choices all show there.
    std::vector<OVDrawerPosition> handPositions();
    // Whether the content's choices show whole where the drawer rests (below open).
    bool choicesShowAtRest() const;
    void layoutDrawer(pf::CGFloat height);
    void embedDrawerContent();

    std::shared_ptr<pf::UIViewController> m_primary;
    std::shared_ptr<pf::UIViewController> m_drawer;
    std::shared_ptr<pf::UIView> m_drawerView;
    std::shared_ptr<pf::UIPanGestureRecognizer> m_pan;
    OVDrawerPosition m_position = OVDrawerPosition::collapsed;
    pf::CGFloat m_bottomSafeArea = 0;
    pf::CGFloat m_dragStartHeight = 0;
    bool m_dragging = false;
    // The positions the drag under way may take the drawer to (handPositions() as it began).
    std::vector<OVDrawerPosition> m_dragPositions;
    // The content's scroll view under the drag and its offset when the drag began.
    std::weak_ptr<pf::UIScrollView> m_dragScrollView;
    pf::Point m_dragStartOffset;
};
