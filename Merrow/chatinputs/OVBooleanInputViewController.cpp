/*
 * Builds the yes/no screen from a scene registered in code and fills it with up to two answer
 * bars. controller() registers the scene, creates the screen and stores titles and closure;
 * viewDidLoad() later reads those titles once to make the bars. A tap travels from the bar's
 * closure through a weak reference to selectionClosure, carrying the bool fixed when the bar was
 * made.
 */
#include "Merrow/chatinputs/OVBooleanInputViewController.hpp"

#include "Merrow/chatinputs/InputPickerStoryboard.hpp"
#include "Merrow/chatinputs/OVButtonInputView.hpp"
#include "Merrow/theme/MerrowBundle.hpp"
#include "Merrow/theme/OVAppearanceManager.hpp"
#include "platform/runtime/Error.hpp"

namespace {

std::shared_ptr<pf::UIView> makeBooleanSceneView(pf::UIViewController& owner) {
    std::shared_ptr<pf::UIStackView> stack;
    auto root = ov::makeBarStackSceneView(stack);
    // The stack reaches the screen through a weak pointer, so this assignment does not keep it
    // alive. An owner of another class still gets its view, just without the outlet.
    if (auto* screen = dynamic_cast<OVBooleanInputViewController*>(&owner)) {
        screen->stackView = stack;
    }
    return root;
}

// Stops the program when no theme with input images is installed, so callers can dereference the
// result unchecked.
std::shared_ptr<OVInputChatAppearanceOption> inputAppearance() {
    auto appearance = OVAppearanceManager::shared()->appearance;
    if (!appearance || !appearance->inputAppearance) {
        pf::fatal("OVBooleanInputViewController: no chat theme with input images is installed");
    }
    return appearance->inputAppearance;
}

}  // namespace

std::shared_ptr<OVBooleanInputViewController> OVBooleanInputViewController::controller(
    std::optional<std::string> positive, std::optional<std::string> negative,
    SelectionClosure selectionClosure) {
    // The scene has to be registered before inputPickerController() asks for it by the same id.
    ov::addInputPickerScene(
        kSceneId,
        [] {
            return std::make_shared<OVBooleanInputViewController>(std::string(kSceneId), ov::MerrowBundle());
        },
        makeBooleanSceneView);
    auto screen = ov::inputPickerController<OVBooleanInputViewController>(kSceneId);
    // Titles must be in place before the view loads: a title set after viewDidLoad() produces no
    // bar.
    screen->positive = std::move(positive);
    screen->negative = std::move(negative);
    screen->selectionClosure = std::move(selectionClosure);
    return screen;
}

std::shared_ptr<OVButtonInputView> OVBooleanInputViewController::makeBar(
    const std::string& title, bool value, std::optional<pf::UIImage> image,
    std::optional<pf::UIColor> textColor) {
    std::weak_ptr<OVBooleanInputViewController> weakSelf =
        std::static_pointer_cast<OVBooleanInputViewController>(shared_from_this());
    return OVButtonInputView::view(title, std::move(image), std::move(textColor), [weakSelf, value] {
        auto self = weakSelf.lock();
        if (self && self->selectionClosure) {
            self->selectionClosure(value);
        }
    });
}

std::shared_ptr<OVButtonInputView> OVBooleanInputViewController::getPositiveButton() {
    if (!positive) {
        return nullptr;
    }
    // No colour is passed, so OVButtonInputView::view falls back to the theme's main tint colour.
    return makeBar(*positive, true, inputAppearance()->positiveSendIcon, std::nullopt);
}

std::shared_ptr<OVButtonInputView> OVBooleanInputViewController::getNegativeButton() {
    if (!negative) {
        return nullptr;
    }
    return makeBar(*negative, false, inputAppearance()->negativeSendIcon, pf::UIColor::gray());
}

void OVBooleanInputViewController::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    auto stack = stackView.lock();
    // The braced list is evaluated left to right, so both bars exist before the first is appended
    // and the positive one comes first. A missing title gives a null bar, which is skipped.
    for (const auto& bar : {getPositiveButton(), getNegativeButton()}) {
        if (bar && stack) {
            stack->addArrangedSubview(bar);
        }
    }
}
