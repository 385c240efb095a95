#include "Merrow/pickers/OVDrawerContainerController.hpp"

#include <algorithm>
#include <cmath>

#include "NKExtensions/ui/UIViewControllerHelpers.hpp"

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
    return "";
}

std::string describe(OVDrawerDisplayMode) {
    return "drawer";
}

}  // namespace ov

namespace {

// The fade of a new drawer content.
constexpr double kFadeDuration = 0.3;

}  // namespace

OVDrawerContainerController::OVDrawerContainerController(std::shared_ptr<pf::UIViewController> primaryContent,
                                                         std::shared_ptr<pf::UIViewController> drawerContent)
    : m_primary(std::move(primaryContent)), m_drawer(std::move(drawerContent)) {}

void OVDrawerContainerController::loadView() {
    auto root = pf::UIView::make(pf::Rect{0, 0, 375, 667});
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
    root->addSubview(m_drawerView);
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
    m_drawerView->addGestureRecognizer(m_pan);
    embedDrawerContent();
}

void OVDrawerContainerController::viewDidLayoutSubviews() {
    pf::UIViewController::viewDidLayoutSubviews();
    if (m_primary && m_primary->isViewLoaded()) {
        m_primary->view()->setFrame(view()->bounds());
    }
    if (!m_dragging) {
        layoutDrawer(drawerHeight(m_position));
    }
}

std::shared_ptr<OVDrawerContentDelegate> OVDrawerContainerController::contentDelegate() const {
    return std::dynamic_pointer_cast<OVDrawerContentDelegate>(m_drawer);
}

void OVDrawerContainerController::embedDrawerContent() {
    if (!m_drawer) {
        return;
    }
    addChild(m_drawer);
    auto content = m_drawer->view();
    content->setFrame(m_drawerView->bounds());
    m_drawerView->addSubview(content);
    m_drawer->didMove(std::static_pointer_cast<pf::UIViewController>(shared_from_this()));
    if (appearanceState() == AppearanceState::appeared) {
        m_drawer->beginAppearanceTransition(true, false);
        m_drawer->endAppearanceTransition();
    }
    layoutDrawer(drawerHeight(m_position));
}

void OVDrawerContainerController::setDrawerContentViewController(
    std::shared_ptr<pf::UIViewController> controller, bool animated) {
    if (controller == m_drawer) {
        return;
    }
    if (m_drawer) {
        m_drawer->willMove(nullptr);
        if (m_drawer->isViewLoaded()) {
            m_drawer->view()->removeFromSuperview();
        }
        m_drawer->removeFromParent();
    }
    m_drawer = std::move(controller);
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
        content->layoutIfNeeded();
    }
}

void OVDrawerContainerController::setDrawerPosition(OVDrawerPosition position, bool animated) {
    auto delegate = contentDelegate();
    if (delegate) {
        const auto supported = delegate->supportedDrawerPositions();
        if (std::find(supported.begin(), supported.end(), position) == supported.end()) {
            return;
        }
    }
    loadViewIfNeeded();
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
        pf::UIView::animate(animationDuration, 0, animationSpringDamping, animationSpringInitialVelocity,
                            pf::UIViewAnimationOptions::beginFromCurrentState,
                            [this, height] { layoutDrawer(height); });
    } else {
        layoutDrawer(height);
    }
}

void OVDrawerContainerController::setBottomSafeArea(pf::CGFloat inset) {
    m_bottomSafeArea = inset;
    if (isViewLoaded()) {
        layoutDrawer(drawerHeight(m_position));
    }
}

void OVDrawerContainerController::handlePan(pf::UIPanGestureRecognizer& pan) {
    const pf::CGFloat openHeight = drawerHeight(OVDrawerPosition::open);
    switch (pan.state()) {
        case pf::UIGestureRecognizerState::began:
            m_dragging = true;
            m_dragStartHeight = m_drawerView->frame().height();
            break;
        case pf::UIGestureRecognizerState::changed:
            layoutDrawer(
                std::clamp(m_dragStartHeight - pan.translation(view().get()).y, pf::CGFloat(0), openHeight));
            break;
        case pf::UIGestureRecognizerState::ended:
        case pf::UIGestureRecognizerState::cancelled:
        case pf::UIGestureRecognizerState::failed: {
            m_dragging = false;
            const pf::CGFloat shown =
                std::clamp(m_dragStartHeight - pan.translation(view().get()).y, pf::CGFloat(0), openHeight);
            auto delegate = contentDelegate();
            std::vector<OVDrawerPosition> supported =
                delegate ? delegate->supportedDrawerPositions()
                         : std::vector<OVDrawerPosition>{OVDrawerPosition::open, OVDrawerPosition::closed};
            if (supported.empty()) {
                layoutDrawer(drawerHeight(m_position));
                break;
            }
            OVDrawerPosition nearest = supported.front();
            pf::CGFloat best = std::abs(drawerHeight(nearest) - shown);
            for (auto candidate : supported) {
                const pf::CGFloat distance = std::abs(drawerHeight(candidate) - shown);
                if (distance < best) {
                    best = distance;
                    nearest = candidate;
                }
            }
            setDrawerPosition(nearest, true);
            break;
        }
        default:
            break;
    }
}
