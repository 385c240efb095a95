/*
 * Builds the library's interface in code and registers it by name, so that the usual nib and
 * storyboard loading can find it. Registration hands over maker functions, and the views and
 * controllers come into being only when those run. The storyboard's scene names the web screen's
 * nib, so the screen gets its view, and with it its web view outlet, from the maker registered
 * under that name. All the names live in the one library bundle, which must be the same at
 * registration and at loading.
 */
#include "NKExtensions/widgets/NKWidgetResources.hpp"

#include "NKExtensions/core/NKExtensionsBundle.hpp"
#include "NKExtensions/widgets/NKEmptyView.hpp"
#include "NKExtensions/widgets/NKWebViewController.hpp"
#include "platform/runtime/ResourceRegistry.hpp"
#include "platform/ui/controllers/UIBarButtonItem.hpp"
#include "platform/ui/controllers/UINavigationItem.hpp"
#include "platform/ui/controllers/UIStoryboard.hpp"
#include "platform/ui/core/Selector.hpp"
#include "platform/ui/core/UIStackView.hpp"
#include "platform/ui/lists/UINib.hpp"

namespace nk {

namespace {

// The empty-state view: icon, three labels, the action button and the spinner stacked in the
// middle; the stack's bottom keeps at least the keyboard's height above the view's bottom.
std::vector<std::shared_ptr<pf::UIView>> makeEmptyView(const std::shared_ptr<pf::UIResponder>&) {
    auto view = pf::UIView::make<NKEmptyView>(pf::Rect{0, 0, 320, 480});
    auto stack = pf::UIView::make<pf::UIStackView>();
    stack->setAxis(pf::UILayoutConstraintAxis::vertical);
    stack->setAlignment(pf::UIStackViewAlignment::center);
    stack->setSpacing(8);
    // Without this the stack's frame would be turned into constraints of its own, which would
    // conflict with the ones added below.
    stack->setTranslatesAutoresizingMaskIntoConstraints(false);

    auto icon = pf::UIView::make<pf::UIImageView>();
    auto title = pf::UIView::make<pf::UILabel>();
    // Zero means no limit on lines, so a long title wraps instead of being cut.
    title->setNumberOfLines(0);
    title->setTextAlignment(pf::NSTextAlignment::center);
    title->setFont(pf::UIFont::boldSystem(17));
    auto subtitle = pf::UIView::make<pf::UILabel>();
    subtitle->setNumberOfLines(0);
    subtitle->setTextAlignment(pf::NSTextAlignment::center);
    auto additional = pf::UIView::make<pf::UILabel>();
    additional->setNumberOfLines(0);
    additional->setTextAlignment(pf::NSTextAlignment::center);
    // A system button: its title takes the tint, so it shows on the view's plain background.
    auto button = pf::UIView::make<pf::UIButton>(pf::UIButton::ButtonType::system);
    auto spinner = pf::UIView::make<pf::UIActivityIndicatorView>(pf::UIActivityIndicatorView::Style::gray);
    // The order of this list is the order from top to bottom in the vertical stack. The common
    // base type lets the different views share one loop.
    for (const auto& part :
         std::vector<std::shared_ptr<pf::UIView>>{icon, title, subtitle, additional, button, spinner}) {
        stack->addArrangedSubview(part);
    }
    // The stack has to be inside the view before the constraints that tie the two together are
    // added, since the view can hold constraints only for itself and its descendants.
    view->addSubview(stack);
    view->addConstraint(stack->centerXAnchor().constraint(view->centerXAnchor()));
    // Together with the horizontal centring this also fixes the width: in a view 320 wide the
    // stack runs from 16 to 304, which is 288 wide.
    view->addConstraint(stack->leadingAnchor().constraint(view->leadingAnchor(), 16));
    // Reads as view.bottom >= stack.bottom * 1 + 16: in a view 480 high, the stack may end at 464
    // or higher up.
    auto keyboard = std::make_shared<KeyboardLayoutConstraint>(view, pf::NSLayoutAttribute::bottom,
                                                               pf::NSLayoutRelation::greaterThanOrEqual,
                                                               stack, pf::NSLayoutAttribute::bottom, 1, 16);
    view->addConstraint(keyboard);
    auto centre = stack->centerYAnchor().constraint(view->centerYAnchor());
    // Less than required, so when centring and the bottom gap cannot both hold, the stack gives up
    // the centre and moves up instead of the constraints conflicting.
    centre->setPriority(pf::LayoutPriority::defaultHigh);
    view->addConstraint(centre);
    // Called by hand because the constraint is constructed here rather than loaded from an
    // interface file, where this call would come from the loader.
    keyboard->awakeFromNib();

    button->addTarget(view, PF_SELECTOR(NKEmptyView, buttonAction), pf::UIControlEvents::touchUpInside);
    view->titleLabel = title;
    view->subtitleLabel = subtitle;
    view->additionnalLabel = additional;
    view->iconView = icon;
    view->button = button;
    // This field and the next one refer to the same constraint object, so a change made through
    // one is seen through the other.
    view->keyboardLayoutConstraint = keyboard;
    view->bottomConstraint = keyboard;
    view->activityView = spinner;
    return {view};
}

// The web page screen's view: a full-size web view, connected to the screen's outlet.
std::shared_ptr<pf::UIView> makeWebScreenView(pf::UIViewController& owner) {
    auto root = pf::UIView::make(pf::Rect{0, 0, 375, 667});
    root->setBackgroundColor(pf::UIColor::white());
    auto web = pf::UIView::make<pf::UIWebView>(root->bounds());
    // The web view starts at the root's bounds and the mask makes it follow later sizes, for
    // instance from 375 by 667 down to 320 by 568.
    web->setAutoresizingMask(pf::UIViewAutoresizing::flexibleWidth | pf::UIViewAutoresizing::flexibleHeight);
    root->addSubview(web);
    // The owner arrives as a general controller. With an owner of another class the view is still
    // made, but no outlet is set; the web page screen itself stops with a fatal error if its
    // outlet is empty when its view loads.
    if (auto* screen = dynamic_cast<NKWebViewController*>(&owner)) {
        screen->webView = web;
    }
    return root;
}

// The web page screen in its navigation controller, with a Done button.
pf::UIStoryboard::Definition webViewStoryboard() {
    pf::UIStoryboard::Definition definition;
    definition.initialScene = "navigation";
    // Everything is made inside the closure, so each run gives a new screen in a new navigation
    // controller and nothing is shared between two showings.
    definition.scenes["navigation"].make = [] {
        auto screen = std::make_shared<NKWebViewController>(std::string(kNKWebViewControllerNibName),
                                                            NKExtensionsBundle());
        screen->navigationItem()->setRightBarButtonItem(std::make_shared<pf::UIBarButtonItem>(
            pf::UIBarButtonSystemItem::done, screen,
            pf::Selector("doneButtonPressed:", [](pf::NSObject& target, pf::NSObject& sender) {
                // The selector passes its target as a general object; the reference cast throws
                // std::bad_cast for a target that is not the web page screen.
                dynamic_cast<NKWebViewController&>(target).doneButtonPressed(sender);
            })));
        return std::make_shared<pf::UINavigationController>(screen);
    };
    return definition;
}

}  // namespace

void registerWidgetResources() {
    auto bundle = NKExtensionsBundle();
    auto registry = pf::ResourceRegistry::shared();
    // Each resource has its own check, so a repeated call changes nothing and a partly filled
    // registry receives just what it lacks.
    if (!registry->has(pf::kNibKind, bundle->name(), kNKEmptyViewNibName)) {
        pf::UINib::registerNib(kNKEmptyViewNibName, makeEmptyView, bundle);
    }
    if (!registry->has(pf::kNibKind, bundle->name(), kNKWebViewControllerNibName)) {
        pf::UIViewController::registerNib(bundle->name(), kNKWebViewControllerNibName, makeWebScreenView);
    }
    if (!registry->has(pf::kStoryboardKind, bundle->name(), kNKWebViewStoryboardName)) {
        pf::UIStoryboard::registerStoryboard(bundle->name(), kNKWebViewStoryboardName, webViewStoryboard());
    }
}

}  // namespace nk
