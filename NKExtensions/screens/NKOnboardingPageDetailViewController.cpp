/*
 * Shows one onboarding page whose look follows a single progress number. The factory stores texts
 * and names, and viewDidLoad moves them into the outlets and hides the page; appearing then takes
 * progress to 1 and disappearing back to 0. These changes and the carousel's drag updates all
 * enter through setProgressAnimation, which drives the vector animation and leaves alphas and
 * scale to setVariable.
 */
#include "NKExtensions/screens/NKOnboardingPageDetailViewController.hpp"

#include <algorithm>
#include <utility>

#include "NKExtensions/core/NKExtensionsBundle.hpp"
#include "NKExtensions/screens/NKOnboardingResources.hpp"
#include "NKExtensions/ui/UIStoryboardHelpers.hpp"
#include "NKExtensions/ui/UIViewHelpers.hpp"
#include "platform/runtime/Error.hpp"

NKOnboardingPageDetailViewController::NKOnboardingPageDetailViewController() = default;

NKOnboardingPageDetailViewController::NKOnboardingPageDetailViewController(std::optional<std::string> nibName,
                                                                           std::shared_ptr<pf::Bundle> bundle)
    : UIViewController(std::move(nibName), std::move(bundle)) {}

std::shared_ptr<NKOnboardingPageDetailViewController> NKOnboardingPageDetailViewController::controller(
    std::optional<std::string> title, std::optional<std::string> subtitle,
    std::optional<std::string> imageName, std::optional<std::string> animationName) {
    nk::registerOnboardingResources();
    auto page = std::dynamic_pointer_cast<NKOnboardingPageDetailViewController>(
        nk::controller(nk::kNKOnboardingStoryboardName, std::string(nk::kNKOnboardingPageSceneId),
                       nk::NKExtensionsBundle()));
    if (!page) {
        pf::fatal(std::string("The scene \"") + nk::kNKOnboardingPageSceneId +
                  "\" is not an NKOnboardingPageDetailViewController");
    }
    // These are only stored here and reach the outlets in viewDidLoad, so a change made after the
    // view has loaded is not displayed.
    page->myTitle = std::move(title);
    page->subtitle = std::move(subtitle);
    page->imageName = std::move(imageName);
    page->animationName = std::move(animationName);
    return page;
}

void NKOnboardingPageDetailViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    if (myTitleLabel) {
        myTitleLabel->setText(myTitle);
    }
    if (mySubtitleLabel) {
        mySubtitleLabel->setText(subtitle);
    }
    if (imageName && imageView) {
        imageView->setImage(pf::UIImage::named(*imageName));
    }
    if (animationName) {
        auto animation = pf::VectorAnimationView::named(*animationName, nk::NKExtensionsBundle());
        animation->setContentMode(pf::UIViewContentMode::scaleAspectFit);
        if (imageView) {
            nk::addFullScreenView(*imageView, animation);
        }
        // Assigned before the progress call below, which then sets the animation to its start and
        // leaves the image view's alpha alone.
        pageAnimationView = animation;
    }
    setProgressAnimation(0, false);
}

void NKOnboardingPageDetailViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    // A page dragged in by a whole width stands at progress 0.5, so this covers the remaining half
    // of its fade.
    setProgressAnimation(1.0, true);
}

void NKOnboardingPageDetailViewController::viewDidDisappear(bool animated) {
    UIViewController::viewDidDisappear(animated);
    // Resets the page so that its next appearance starts from hidden again, also when no drag
    // leads up to it.
    setProgressAnimation(0, false);
}

void NKOnboardingPageDetailViewController::setProgressAnimation(pf::CGFloat progress, bool animated) {
    if (!animated) {
        if (pageAnimationView) {
            pageAnimationView->setAnimationProgress(progress);
        }
        setVariable(progress);
        return;
    }
    if (pageAnimationView) {
        // The animation is simply played and is not given `progress`; only the alphas and the
        // scale move towards that value.
        pageAnimationView->play();
    }
    pf::UIView::animate(0.3, 0.01, pf::UIViewAnimationOptions{}, [this, progress] { setVariable(progress); });
}

void NKOnboardingPageDetailViewController::setVariable(pf::CGFloat progress) {
    // The animation sits inside the image view, so fading or scaling that view would fade or scale
    // the animation with it.
    const bool hasAnimation = pageAnimationView != nullptr;
    if (imageView && !hasAnimation) {
        imageView->setAlpha(progress);
    }
    if (myTitleLabel) {
        myTitleLabel->setAlpha(progress);
    }
    if (mySubtitleLabel) {
        mySubtitleLabel->setAlpha(progress);
    }
    if (imageView && !hasAnimation) {
        // Progress 0.1 doubles to 0.2 and is raised to 0.5, 0.4 gives 0.8, and 0.7 doubles to 1.4
        // and is cut to 1. The image therefore reaches full size while it is still half
        // transparent.
        const pf::CGFloat scale = std::max<pf::CGFloat>(std::min<pf::CGFloat>(progress * 2.0, 1.0), 0.5);
        imageView->setTransform(pf::AffineTransform::scale(scale, scale));
    }
}
