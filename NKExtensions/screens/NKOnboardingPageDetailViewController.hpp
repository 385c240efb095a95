// One page of the onboarding carousel: a title, a subtitle and an image, a vector animation,
// or an image with a vector animation laid over it.
//
// A page's look is one number, its progress (0 hidden, 1 fully shown): the labels' alpha, and
// without an animation also the image's alpha and size (half size up to 0.25, full size from
// 0.5 on); with an animation, the animation's position instead of the image. A page is hidden
// once loaded, plays its animation and fades in over 0.3 s when it has appeared, and is
// hidden again at once when it has disappeared; while the user drags between two pages the
// carousel sets their progress frame by frame.
//
// The scene "NKOnboardingPageDetailViewController" of the storyboard "NKOnboarding" connects
// the three outlets (strong). The page owns its animation view (inside the image view).
// Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/components/VectorAnimationView.hpp"
#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/controls/UILabel.hpp"

class NKOnboardingPageDetailViewController : public pf::UIViewController {
public:
    // init(nibName:bundle:); init(coder:) is a storyboard's use of the same constructor.
    NKOnboardingPageDetailViewController();
    NKOnboardingPageDetailViewController(std::optional<std::string> nibName,
                                         std::shared_ptr<pf::Bundle> bundle);

    // --- outlets ---
    std::shared_ptr<pf::UIImageView> imageView;
    std::shared_ptr<pf::UILabel> myTitleLabel;
    std::shared_ptr<pf::UILabel> mySubtitleLabel;

    // Made when the view loads, when `animationName` is set.
    std::shared_ptr<pf::VectorAnimationView> pageAnimationView;
    std::optional<std::string> myTitle;
    std::optional<std::string> subtitle;
    // Looked up like UIImage(named:), in the host's main bundle.
    std::optional<std::string> imageName;
    std::optional<std::string> animationName;

    // The page scene of "NKOnboarding" with these texts and names; its view is not loaded.
    static std::shared_ptr<NKOnboardingPageDetailViewController> controller(
        std::optional<std::string> title, std::optional<std::string> subtitle,
        std::optional<std::string> imageName = std::nullopt,
        std::optional<std::string> animationName = std::nullopt);

    // Not animated: the animation (when there is one) moves to `progress`, then the alphas
    // and the image scale follow at once. Animated: the animation plays, and the alphas and
    // scale change in a 0.3 s animation after 0.01 s.
    virtual void setProgressAnimation(pf::CGFloat progress, bool animated = false);
    // The alphas (the image's only without an animation) and, without an animation, the image
    // scale max(min(progress × 2, 1), 0.5).
    virtual void setVariable(pf::CGFloat progress);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
};
