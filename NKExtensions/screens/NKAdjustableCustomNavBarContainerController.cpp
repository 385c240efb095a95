/*
 * Builds the layered view of a screen with a drawn navigation bar. A factory call only stores the
 * embedded screen; the layers come in viewDidLoad, from back to front: content view, gradient,
 * fake bar with its labels. The bar and labels are made by the navigation controller that holds
 * the container, and are kept in fields that NKAdjustableNavBarManager later fades and moves. The
 * embedded screen is attached last, when those fields are filled.
 */
#include "NKExtensions/screens/NKAdjustableCustomNavBarContainerController.hpp"

#include <vector>

#include "NKExtensions/core/NKExtensionsBundle.hpp"
#include "NKExtensions/screens/NKAdjustableNavigationController.hpp"
#include "NKExtensions/screens/NKAdjustableTableViewController.hpp"
#include "NKExtensions/ui/UIViewControllerHelpers.hpp"
#include "NKExtensions/ui/UIViewHelpers.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/ui/controllers/UICollectionViewController.hpp"
#include "platform/ui/controllers/UITableViewController.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/core/NSLayoutConstraint.hpp"
#include "platform/ui/core/UIApplication.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace {

constexpr const char* kGradientImage = "Gradient_Down";

// The views must already be in one hierarchy when this runs, since a constraint between views
// without a common ancestor can't be activated. Hence both callers add their subview first.
void activate(const std::vector<std::shared_ptr<pf::NSLayoutConstraint>>& constraints) {
    for (const auto& constraint : constraints) {
        constraint->setActive(true);
    }
}

}  // namespace

std::shared_ptr<pf::UIViewController> NKAdjustableCustomNavBarContainerController::controller(
    const std::shared_ptr<pf::UIViewController>& embedded) {
    auto container = std::make_shared<NKAdjustableCustomNavBarContainerController>();
    container->embeddedController = embedded;
    return container;
}

bool NKAdjustableCustomNavBarContainerController::supportFullScreen(
    const std::shared_ptr<pf::UIViewController>& controller) const {
    // The cast gives null for a null controller or another type, and the answer is then false.
    auto table = std::dynamic_pointer_cast<NKAdjustableTableViewController>(controller);
    return table && table->supportFullScreenNavigation();
}

pf::CGFloat NKAdjustableCustomNavBarContainerController::getFakeNavBar() const {
    const auto& window = pf::UIApplication::shared().delegateWindow();
    pf::precondition(window != nullptr, "the fake navigation bar needs the application delegate's window");
    const pf::CGFloat topInset = window->windowSafeAreaInsets().top;
    // An inset of 47 gives a bar of 47 + 44 = 91 points; an inset of 0 falls through to 64.
    if (pf::PlatformInfo::current().osMajor >= 11 && topInset > 0) {
        return topInset + kBarHeight;
    }
    return kLegacyFakeBarHeight;
}

void NKAdjustableCustomNavBarContainerController::initGradient() {
    // The application's own image of this name wins over the library's, so an app can replace the
    // gradient by adding one to its main bundle.
    auto image = pf::UIImage::named(kGradientImage, pf::Bundle::main());
    if (!image) {
        image = nk::NKExtensionsImage(kGradientImage);
    }
    auto gradient = std::make_shared<pf::UIImageView>(image);
    gradient->setContentMode(pf::UIViewContentMode::scaleToFill);
    // Left on, the autoresizing mask would produce constraints of its own that conflict with the
    // ones below.
    gradient->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto root = view();
    // A sibling of the fake bar, not its child, so the gradient stays visible when the bar's alpha
    // goes to 0.
    root->addSubview(gradient);
    activate({gradient->leadingAnchor().constraint(root->leadingAnchor()),
              gradient->trailingAnchor().constraint(root->trailingAnchor()),
              gradient->topAnchor().constraint(root->topAnchor()),
              gradient->heightAnchor().constraint(getFakeNavBar())});
}

void NKAdjustableCustomNavBarContainerController::initFakeBar() {
    // The navigation controller is found through the stack, so loading the view before the
    // container is pushed breaks the precondition below.
    auto navigation = std::dynamic_pointer_cast<NKAdjustableNavigationController>(navigationController());
    pf::precondition(
        navigation != nullptr,
        "a custom nav bar container must be on the stack of an NKAdjustableNavigationController");
    auto root = view();
    const pf::CGFloat height = getFakeNavBar();
    // Only a starting frame for the factories: once the bar is in the view, the constraints decide
    // its size and follow later changes of width.
    const pf::Rect frame{0, 0, root->frame().size.width, height};

    fakeNavBar = navigation->customNavigationBackgroundView(frame);
    pf::precondition(fakeNavBar != nullptr, "customNavigationBackgroundView made no view");
    fakeNavBar->setTranslatesAutoresizingMaskIntoConstraints(false);
    // NKAdjustableNavBarManager slides the labels down out of the bar; clipping hides the part
    // that passes the bar's lower edge.
    fakeNavBar->setClipsToBounds(true);
    root->addSubview(fakeNavBar);
    activate({fakeNavBar->leadingAnchor().constraint(root->leadingAnchor()),
              fakeNavBar->trailingAnchor().constraint(root->trailingAnchor()),
              fakeNavBar->topAnchor().constraint(root->topAnchor()),
              fakeNavBar->heightAnchor().constraint(height)});

    titleLabel = navigation->customTitleLabel(frame);
    subtitleLabel = navigation->customSubTitleLabel(frame);
    // With neither label, labelContainer stays null, which setTransformText checks for before it
    // moves anything.
    if (!titleLabel && !subtitleLabel) {
        return;
    }
    auto stack = std::make_shared<pf::UIStackView>();
    stack->setAxis(pf::UILayoutConstraintAxis::vertical);
    stack->setAlignment(pf::UIStackViewAlignment::center);
    if (titleLabel) {
        stack->addArrangedSubview(titleLabel);
    }
    if (subtitleLabel) {
        stack->addArrangedSubview(subtitleLabel);
    }
    // The insets take 24 points at the top and 4 at the bottom, which leaves 36 points for the
    // labels in a bar of 64.
    nk::addFullScreenView(*fakeNavBar, stack, pf::EdgeInsets{24.0, 28.0, 4.0, 28.0});
    labelContainer = stack;
}

void NKAdjustableCustomNavBarContainerController::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    pf::precondition(embeddedController != nullptr,
                     "a custom nav bar container's embeddedController must be set before its view loads");

    pf::CGFloat topInset = 0;
    const bool listScreen = std::dynamic_pointer_cast<pf::UITableViewController>(embeddedController) ||
                            std::dynamic_pointer_cast<pf::UICollectionViewController>(embeddedController);
    // List screens start at the very top and scroll under the bar; other content begins below it.
    // NKAdjustableTableViewController is itself a table controller, so supportFullScreen changes
    // the outcome only where a subclass overrides it to accept further screens.
    if (!listScreen && !supportFullScreen(embeddedController)) {
        topInset = getFakeNavBar();
    }
    auto content = pf::UIView::make();
    nk::addFullScreenView(*view(), content, pf::EdgeInsets{topInset, 0, 0, 0});

    // Subviews added later lie on top, so the order of content, gradient and bar is also their
    // stacking order.
    initGradient();
    initFakeBar();

    // Done last because a stretchy-header table takes this container as its manager's target, and
    // the manager requires fakeNavBar to exist once it applies progress.
    nk::addChildViewController(std::static_pointer_cast<pf::UIViewController>(shared_from_this()),
                               embeddedController, content);
}
