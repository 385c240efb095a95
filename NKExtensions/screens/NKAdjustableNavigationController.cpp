/*
 * Hides the system bar's background and puts each pushed screen into a container that draws a bar
 * instead. The push places the container on this controller's stack, and when its view loads the
 * container calls back into the three factories for its background and labels.
 */
#include "NKExtensions/screens/NKAdjustableNavigationController.hpp"

#include "NKExtensions/screens/NKAdjustableCustomNavBarContainerController.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/ui/controllers/UINavigationBar.hpp"

namespace {

std::shared_ptr<pf::UILabel> fakeBarLabel(const pf::UIFont& font) {
    auto label = std::make_shared<pf::UILabel>();
    label->setTextColor(pf::UIColor::black());
    label->setFont(font);
    label->setTextAlignment(pf::NSTextAlignment::center);
    return label;
}

}  // namespace

void NKAdjustableNavigationController::viewDidLoad() {
    NKNoBackButtonTitleNavigationController::viewDidLoad();
    const auto& bar = navigationBar();
    bar->setTranslucent(true);
    // The background and the shadow are separate images; emptying only the first would leave the
    // thin line under the bar.
    bar->setBackgroundImage(pf::UIImage(), pf::UIBarMetrics::default_);
    bar->shadowImage = pf::UIImage();
}

void NKAdjustableNavigationController::pushViewController(
    const std::shared_ptr<pf::UIViewController>& viewController, bool animated) {
    pf::precondition(viewController != nullptr, "pushViewController of no controller");
    auto container = NKAdjustableCustomNavBarContainerController::controller(viewController);
    // The stack sees the container, not the screen inside, so the flag has to be copied. It is
    // read once, so it must be set on the screen before the push.
    container->hidesBottomBarWhenPushed = viewController->hidesBottomBarWhenPushed;
    // The call names the base class: a plain virtual call would come back here and wrap containers
    // without end.
    pf::UINavigationController::pushViewController(container, animated);
}

std::shared_ptr<pf::UIView> NKAdjustableNavigationController::customNavigationBackgroundView(
    const pf::Rect& frame) {
    return std::make_shared<pf::UINavigationBar>(frame);
}

std::shared_ptr<pf::UILabel> NKAdjustableNavigationController::customTitleLabel(const pf::Rect&) {
    return fakeBarLabel(pf::UIFont::boldSystem(15));
}

std::shared_ptr<pf::UILabel> NKAdjustableNavigationController::customSubTitleLabel(const pf::Rect&) {
    return fakeBarLabel(pf::UIFont::system(12));
}
