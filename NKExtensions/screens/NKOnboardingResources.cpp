/*
 * Builds the onboarding screens' views and scenes in code and puts them into the shared resource
 * registry. `registerOnboardingResources` files two view builders as nibs and one storyboard under
 * the extension bundle's name. The storyboard's scene factories create controllers with the same
 * scene identifiers and bundle, so identifier and nib name have to stay equal. A builder receives
 * the controller as owner and hands its subviews to that controller's fields. The carousel's embed
 * segue finds its container through the tag that the view builder set.
 */
#include "NKExtensions/screens/NKOnboardingResources.hpp"

#include <memory>
#include <string>

#include "NKExtensions/core/NKExtensionsBundle.hpp"
#include "NKExtensions/screens/NKOnboardingCarrousel.hpp"
#include "NKExtensions/screens/NKOnboardingPageDetailViewController.hpp"
#include "platform/runtime/ResourceRegistry.hpp"
#include "platform/ui/controllers/UIStoryboard.hpp"
#include "platform/ui/core/UIScreen.hpp"

namespace nk {

namespace {

// The carousel's container view for the embedded page controller.
constexpr long kPageContainerTag = 1;

using pf::UIViewAutoresizing;

// An owner of another class still gets the complete view, only without the page control being
// connected.
std::shared_ptr<pf::UIView> makeCarrouselView(pf::UIViewController& owner) {
    auto root = pf::UIView::make(pf::UIScreen::main().bounds());
    root->setBackgroundColor(pf::UIColor::white());
    const pf::Size size = root->bounds().size;
    auto container = pf::UIView::make(root->bounds());
    container->setTag(kPageContainerTag);
    container->setAutoresizingMask(UIViewAutoresizing::flexibleWidth | UIViewAutoresizing::flexibleHeight);
    root->addSubview(container);
    // The control is 37 points high and ends 50 above the bottom: on a 667-point screen it runs
    // from y 580 to 617. It is added after the container, so it lies above the embedded pages.
    auto control = pf::UIView::make<pf::UIPageControl>(pf::Rect{0, size.height - 50 - 37, size.width, 37});
    // The flexible top margin keeps the 50-point distance to the bottom when the view's height
    // changes.
    control->setAutoresizingMask(UIViewAutoresizing::flexibleWidth | UIViewAutoresizing::flexibleTopMargin);
    root->addSubview(control);
    if (auto* carousel = dynamic_cast<NKCarousselPageViewController*>(&owner)) {
        carousel->pageControl = control;
    }
    return root;
}

std::shared_ptr<pf::UIView> makePageView(pf::UIViewController& owner) {
    auto root = pf::UIView::make(pf::UIScreen::main().bounds());
    root->setBackgroundColor(pf::UIColor::white());
    const pf::Size size = root->bounds().size;
    // The square leaves at least 40 points on either side and, starting at y 60, ends no lower
    // than mid-screen. On 375 × 667 that is min(295, 273.5) = 273.5, so the image ends at 333.5.
    const pf::CGFloat side = std::min(size.width - 80, size.height / 2 - 60);
    auto image = pf::UIView::make<pf::UIImageView>(pf::Rect{(size.width - side) / 2, 60, side, side});
    image->setContentMode(pf::UIViewContentMode::scaleAspectFit);
    // With both side margins flexible and the width fixed, the image stays centred when the view
    // gets wider.
    image->setAutoresizingMask(UIViewAutoresizing::flexibleLeftMargin |
                               UIViewAutoresizing::flexibleRightMargin);
    root->addSubview(image);

    auto title = pf::UIView::make<pf::UILabel>(pf::Rect{24, 60 + side + 32, size.width - 48, 30});
    title->setFont(pf::UIFont::boldSystem(24));
    title->setTextAlignment(pf::NSTextAlignment::center);
    title->setAutoresizingMask(UIViewAutoresizing::flexibleWidth);
    root->addSubview(title);
    // The offset 72 is the title's offset 32 plus its height 30 and a gap of 10, so a change to
    // the title's frame must be carried over here.
    auto subtitle = pf::UIView::make<pf::UILabel>(pf::Rect{24, 60 + side + 72, size.width - 48, 60});
    subtitle->setFont(pf::UIFont::system(16));
    subtitle->setTextAlignment(pf::NSTextAlignment::center);
    // Zero lifts the line limit, so a long subtitle wraps within its 60 points.
    subtitle->setNumberOfLines(0);
    subtitle->setAutoresizingMask(UIViewAutoresizing::flexibleWidth);
    root->addSubview(subtitle);

    if (auto* page = dynamic_cast<NKOnboardingPageDetailViewController*>(&owner)) {
        page->imageView = image;
        page->myTitleLabel = title;
        page->mySubtitleLabel = subtitle;
    }
    return root;
}

pf::UIStoryboard::Definition onboardingStoryboard() {
    pf::UIStoryboard::Definition definition;
    definition.scenes[kNKOnboardingCarrouselSceneId] = {
        [] {
            return std::make_shared<NKOnboardingCarrousel>(std::string(kNKOnboardingCarrouselSceneId),
                                                           NKExtensionsBundle());
        },
        {{"embedPages", kNKOnboardingPageViewSceneId, pf::UIStoryboardSegue::Kind::embed,
          [](pf::UIViewController& source) { return source.view()->viewWithTag(kPageContainerTag); }}},
        {}};
    // This scene needs no nib: the page controller is made from its transition style and
    // orientation alone.
    definition.scenes[kNKOnboardingPageViewSceneId] = {
        [] {
            return std::make_shared<pf::UIPageViewController>(
                pf::UIPageViewControllerTransitionStyle::scroll,
                pf::UIPageViewControllerNavigationOrientation::horizontal);
        },
        {},
        {}};
    definition.scenes[kNKOnboardingPageSceneId] = {
        [] {
            return std::make_shared<NKOnboardingPageDetailViewController>(
                std::string(kNKOnboardingPageSceneId), NKExtensionsBundle());
        },
        {},
        {}};
    definition.initialScene = kNKOnboardingCarrouselSceneId;
    return definition;
}

}  // namespace

void registerOnboardingResources() {
    auto bundle = NKExtensionsBundle();
    auto registry = pf::ResourceRegistry::shared();
    // Each entry is checked by itself, so one that is already registered is kept while the others
    // are still added.
    if (!registry->has(pf::kNibKind, bundle->name(), kNKOnboardingCarrouselSceneId)) {
        pf::UIViewController::registerNib(bundle->name(), kNKOnboardingCarrouselSceneId, makeCarrouselView);
    }
    if (!registry->has(pf::kNibKind, bundle->name(), kNKOnboardingPageSceneId)) {
        pf::UIViewController::registerNib(bundle->name(), kNKOnboardingPageSceneId, makePageView);
    }
    if (!registry->has(pf::kStoryboardKind, bundle->name(), kNKOnboardingStoryboardName)) {
        pf::UIStoryboard::registerStoryboard(bundle->name(), kNKOnboardingStoryboardName,
                                             onboardingStoryboard());
    }
}

}  // namespace nk
