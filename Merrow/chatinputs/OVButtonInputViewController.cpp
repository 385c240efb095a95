/*
 * Shows a list of choices as stacked bars and reports the one tapped. controller() registers and
 * creates the scene, then stores the choices and the closure; viewDidLoad() turns the choices into
 * bars through getButton(). Choices set after the view has loaded get no bars.
 */
#include "Merrow/chatinputs/OVButtonInputViewController.hpp"

#include "Merrow/chatinputs/InputPickerStoryboard.hpp"
#include "Merrow/chatinputs/OVButtonInputView.hpp"
#include "Merrow/theme/MerrowBundle.hpp"

namespace {

std::shared_ptr<pf::UIView> makeButtonSceneView(pf::UIViewController& owner) {
    std::shared_ptr<pf::UIStackView> stack;
    auto root = ov::makeBarStackSceneView(stack);
    // The cast guards against an owner of another class, which simply receives the view without a
    // stack outlet.
    if (auto* screen = dynamic_cast<OVButtonInputViewController*>(&owner)) {
        screen->stackView = stack;
    }
    return root;
}

}  // namespace

std::shared_ptr<OVButtonInputViewController> OVButtonInputViewController::controller(
    std::vector<std::shared_ptr<OVSimpleObject>> content, SelectionClosure selectionClosure) {
    ov::addInputPickerScene(
        kSceneId,
        [] {
            return std::make_shared<OVButtonInputViewController>(std::string(kSceneId), ov::MerrowBundle());
        },
        makeButtonSceneView);
    auto screen = ov::inputPickerController<OVButtonInputViewController>(kSceneId);
    screen->content = std::move(content);
    screen->selectionClosure = std::move(selectionClosure);
    return screen;
}

std::shared_ptr<OVButtonInputView> OVButtonInputViewController::getButton(
    const std::shared_ptr<OVSimpleObject>& object) {
    std::weak_ptr<OVButtonInputViewController> weakSelf =
        std::static_pointer_cast<OVButtonInputViewController>(shared_from_this());
    // A null choice or one without a title still gets a bar, with an empty label.
    const std::string title = object && object->title ? *object->title : std::string();
    // The closure holds the choice strongly but the screen weakly, so a tap hands back the same
    // object that was listed, and does nothing once the screen is gone.
    return OVButtonInputView::view(title, std::nullopt, std::nullopt, [weakSelf, object] {
        auto self = weakSelf.lock();
        if (self && self->selectionClosure) {
            self->selectionClosure(object);
        }
    });
}

void OVButtonInputViewController::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    auto stack = stackView.lock();
    // Without a stack or a list the screen stays empty; this is not treated as an error.
    if (!stack || !content) {
        return;
    }
    for (const auto& object : *content) {
        stack->addArrangedSubview(getButton(object));
    }
}
