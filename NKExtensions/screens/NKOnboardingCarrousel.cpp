/*
 * Supplies the base carousel with onboarding pages and turns scrolling into a progress value for
 * the two pages involved. The transition callbacks record which page arrives and which leaves. The
 * scroll callback, reached because viewDidLoad makes this object the inner scroll view's delegate,
 * sets their progress until the end of the transition clears the pair.
 */
#include "NKExtensions/screens/NKOnboardingCarrousel.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "NKExtensions/core/NKExtensionsBundle.hpp"
#include "NKExtensions/screens/NKOnboardingResources.hpp"
#include "NKExtensions/ui/UIStoryboardHelpers.hpp"
#include "platform/runtime/Error.hpp"

NKOnboardingCarrousel::NKOnboardingCarrousel() = default;

NKOnboardingCarrousel::NKOnboardingCarrousel(std::optional<std::string> nibName,
                                             std::shared_ptr<pf::Bundle> bundle)
    : NKCarousselPageViewController(std::move(nibName), std::move(bundle)) {}

std::shared_ptr<NKOnboardingCarrousel> NKOnboardingCarrousel::controller(
    std::vector<std::shared_ptr<NKOnboardingPageDetailViewController>> controllers) {
    nk::registerOnboardingResources();
    auto carousel = std::dynamic_pointer_cast<NKOnboardingCarrousel>(
        nk::controller(nk::kNKOnboardingStoryboardName, std::string(nk::kNKOnboardingCarrouselSceneId),
                       nk::NKExtensionsBundle()));
    // A scene of another class casts to null and is reported by its identifier before the pointer
    // is used.
    if (!carousel) {
        pf::fatal(std::string("The scene \"") + nk::kNKOnboardingCarrouselSceneId +
                  "\" is not an NKOnboardingCarrousel");
    }
    carousel->controllers = std::move(controllers);
    return carousel;
}

std::vector<std::shared_ptr<pf::UIViewController>> NKOnboardingCarrousel::getViewControllers() {
    if (!controllers) {
        return {};
    }
    // A vector of derived pointers does not convert to a vector of base pointers, so a new one is
    // built from the range; both share ownership of the same pages.
    return {controllers->begin(), controllers->end()};
}

void NKOnboardingCarrousel::viewDidLoad() {
    NKCarousselPageViewController::viewDidLoad();
    // `pageControl` must exist once the base's viewDidLoad has returned. `pageController` may be
    // absent: then no scroll view is hooked up and dragging sets no progress.
    pageControl->pageIndicatorTintColor = mainTintColor.withAlphaComponent(0.3);
    pageControl->currentPageIndicatorTintColor = mainTintColor;
    if (!pageController) {
        return;
    }
    auto self = std::dynamic_pointer_cast<NKOnboardingCarrousel>(shared_from_this());
    for (const auto& subview : pageController->view()->subviews()) {
        // The scroll view is recognised by its type among the direct subviews; one nested deeper
        // would not get the delegate.
        if (auto scroll = std::dynamic_pointer_cast<pf::UIScrollView>(subview)) {
            scroll->setDelegate(self);
        }
    }
}

void NKOnboardingCarrousel::willTransitionTo(
    pf::UIPageViewController& pageViewController,
    const std::vector<std::shared_ptr<pf::UIViewController>>& pending) {
    NKCarousselPageViewController::willTransitionTo(pageViewController, pending);
    m_transitionning = pending.empty() ? nullptr : pending.front();
    // Read while the transition is only starting, when the shown page is still the one about to
    // leave.
    const auto& shown = pageViewController.viewControllers();
    m_fromTransitionning = shown.empty() ? nullptr : shown.front();
}

void NKOnboardingCarrousel::didFinishAnimating(
    pf::UIPageViewController& pageViewController, bool finished,
    const std::vector<std::shared_ptr<pf::UIViewController>>& previous, bool transitionCompleted) {
    NKCarousselPageViewController::didFinishAnimating(pageViewController, finished, previous,
                                                      transitionCompleted);
    // Cleared whether the drag was completed or cancelled, so later scroll events find no pair and
    // leave the pages' progress alone.
    m_transitionning = nullptr;
    m_fromTransitionning = nullptr;
}

void NKOnboardingCarrousel::scrollViewDidScroll(pf::UIScrollView& scrollView) {
    const pf::CGFloat x = scrollView.contentOffset().x;
    const pf::CGFloat w = view()->frame().size.width;
    // Without a width there is no resting offset to measure the drag from.
    if (!(w > 0)) {
        return;
    }
    // An offset of one width counts as rest, and the absolute value treats both directions alike.
    // With w = 400, x = 500 gives ratio 0.25, so outgoing 0.5 and incoming 0; x = 700 gives 0.75,
    // so outgoing is clamped to 0 and incoming is 0.25.
    const pf::CGFloat ratio = std::abs(x - w) / w;
    const pf::CGFloat incoming = std::max<pf::CGFloat>(ratio - 0.5, 0);
    const pf::CGFloat outgoing = std::max<pf::CGFloat>(1 - 2 * ratio, 0);
    auto arriving = std::dynamic_pointer_cast<NKOnboardingPageDetailViewController>(m_transitionning);
    auto leaving = std::dynamic_pointer_cast<NKOnboardingPageDetailViewController>(m_fromTransitionning);
    if (!arriving || !leaving) {
        return;
    }
    // Not animated, because each scroll event sets an exact value; animating would start a new 0.3
    // s fade at every event.
    arriving->setProgressAnimation(incoming, false);
    leaving->setProgressAnimation(outgoing, false);
}
