/*
 * Links a table's scroll progress to the fake bar around it. The container is found once, from the
 * controller's parent, and held weakly; each later call locks it again and does nothing if it is
 * gone. The appear and disappear calls switch a flag that decides whether progress reaches the
 * bar.
 */
#include "NKExtensions/screens/NKAdjustableNavBarManager.hpp"

#include "platform/runtime/DispatchQueue.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/MainLoop.hpp"

NKAdjustableNavBarManager::NKAdjustableNavBarManager(const pf::UIViewController& controller) {
    // The parent is read only here, so the controller must already be a child of its container
    // when the manager is made.
    insideController =
        std::dynamic_pointer_cast<NKAdjustableCustomNavBarContainerController>(controller.parent());
}

std::shared_ptr<pf::UIScrollView> NKAdjustableNavBarManager::scrollingView() {
    auto container = insideController.lock();
    if (!container) {
        return nullptr;
    }
    pf::precondition(container->embeddedController != nullptr,
                     "the nav bar manager's container has no embedded controller");
    return std::dynamic_pointer_cast<pf::UIScrollView>(container->embeddedController->view());
}

void NKAdjustableNavBarManager::viewDidLoad() {
    if (auto scrollView = scrollingView()) {
        scrollView->setContentInset(pf::EdgeInsets{kContentInsetTop, 0, 0, 0});
    }
}

void NKAdjustableNavBarManager::viewWillAppear() {
    // Set before the first-load check, because later appearances return there and still need
    // progress to be applied.
    isVisible = true;
    if (!isFirstLoad) {
        return;
    }
    isFirstLoad = false;
    // The scroll waits for a later main-loop turn, after the screen's first layout.
    auto self = shared_from_this();
    // The captured pointer keeps the manager alive until the scroll has run. The scroll view is
    // looked up only then, so a container that went away in between means no scroll.
    pf::DispatchQueue::global().async([self] {
        pf::post([self] {
            if (auto scrollView = self->scrollingView()) {
                scrollView->scrollRectToVisible(kFirstAppearanceRect, false);
            }
        });
    });
}

void NKAdjustableNavBarManager::setTransparentNavBarForProgress(pf::CGFloat progress) {
    auto container = insideController.lock();
    if (!isVisible || !container) {
        return;
    }
    pf::precondition(container->fakeNavBar != nullptr, "the nav bar manager's container has no fake bar");
    container->fakeNavBar->setAlpha(progress);
}

void NKAdjustableNavBarManager::setTransformText(pf::CGFloat progress) {
    auto container = insideController.lock();
    if (!isVisible || !container || !container->labelContainer) {
        return;
    }
    const auto& stack = container->labelContainer;
    // The transform is replaced, not added to, so repeated calls don't build up. A stack 36 points
    // high sits 36 lower at progress 0, 27 lower at 0.25 and in place at 1.
    stack->setTransform(pf::AffineTransform::translation(0, stack->frame().size.height * (1 - progress)));
}

void NKAdjustableNavBarManager::viewWillDissappear() {
    isVisible = false;
}
