// The ready onboarding screen: a full-screen page-view carousel of onboarding pages with page
// dots in `mainTintColor`. While the user drags from one page to the next, the leaving page
// fades out and shrinks (progress 1 at rest to 0 at half a page) and the arriving page begins
// to fade in (0 up to half a page, 0.5 at a whole page); each page completes its own look when
// it appears or disappears.
//
// Made by `controller(controllers:)` from the scene "NKOnboardingCarrousel" of the storyboard
// "NKOnboarding" in the extension library's bundle; `controllers` and `mainTintColor` are read
// once, when the view loads. It is the delegate of the page controller's scroll view. Owns its
// pages (through the base) and the two pages of the open transition. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "NKExtensions/screens/NKCarousselPageViewController.hpp"
#include "NKExtensions/screens/NKOnboardingPageDetailViewController.hpp"
#include "platform/gfx/UIColor.hpp"
#include "platform/ui/core/UIScrollViewDelegate.hpp"

class NKOnboardingCarrousel : public NKCarousselPageViewController, public pf::UIScrollViewDelegate {
public:
    // init(nibName:bundle:); init(coder:) is a storyboard's use of the same constructor.
    NKOnboardingCarrousel();
    NKOnboardingCarrousel(std::optional<std::string> nibName, std::shared_ptr<pf::Bundle> bundle);

    // The colour of the dots (the current one; the others at alpha 0.3); system red unless set
    // before the view loads.
    pf::UIColor mainTintColor = pf::UIColor::red();
    // The pages in display order.
    std::optional<std::vector<std::shared_ptr<NKOnboardingPageDetailViewController>>> controllers;

    // The carousel scene with these pages (an empty list is allowed); its view is not loaded.
    static std::shared_ptr<NKOnboardingCarrousel> controller(
        std::vector<std::shared_ptr<NKOnboardingPageDetailViewController>> controllers);

    // `controllers` as the base's pages; none when they were never set.
    std::vector<std::shared_ptr<pf::UIViewController>> getViewControllers() override;

    void willTransitionTo(pf::UIPageViewController& pageViewController,
                          const std::vector<std::shared_ptr<pf::UIViewController>>& pending) override;
    void didFinishAnimating(pf::UIPageViewController& pageViewController, bool finished,
                            const std::vector<std::shared_ptr<pf::UIViewController>>& previous,
                            bool transitionCompleted) override;
    void scrollViewDidScroll(pf::UIScrollView& scrollView) override;
    void viewDidLoad() override;

    // The pages of the open transition (none outside one).
    const std::shared_ptr<pf::UIViewController>& transitionningController() const { return m_transitionning; }
    const std::shared_ptr<pf::UIViewController>& fromTransitionningController() const {
        return m_fromTransitionning;
    }

private:
    std::shared_ptr<pf::UIViewController> m_transitionning;
    std::shared_ptr<pf::UIViewController> m_fromTransitionning;
};
