/*
 * Grows one shared storyboard scene by scene and instantiates scenes from it. The registry holds
 * the storyboard's definition, which addInputPickerScene() replaces with an extended copy, so a
 * scene has to be added before inputPickerSceneController() asks for it.
 */
#include "Merrow/chatinputs/InputPickerStoryboard.hpp"

#include "Merrow/theme/MerrowBundle.hpp"
#include "NKExtensions/ui/UIStoryboardHelpers.hpp"
#include "platform/gfx/UIColor.hpp"
#include "platform/runtime/ResourceRegistry.hpp"

namespace ov {

void addInputPickerScene(const std::string& sceneId,
                         std::function<std::shared_ptr<pf::UIViewController>()> make,
                         pf::UIViewController::ControllerNib rootView) {
    const auto bundle = MerrowBundle();
    auto registry = pf::ResourceRegistry::shared();
    using DefinitionPtr = std::shared_ptr<const pf::UIStoryboard::Definition>;
    const auto current =
        registry->get<DefinitionPtr>(pf::kStoryboardKind, bundle->name(), kInputPickerStoryboardName);
    // This comes before both registrations, so adding a scene twice keeps the first maker and the
    // first nib.
    if (current && *current && (*current)->scenes.count(sceneId) != 0) {
        return;
    }
    pf::UIViewController::registerNib(bundle->name(), sceneId, std::move(rootView));
    // The stored definition is const and may be absent, so a copy or an empty one is extended and
    // registered whole. With scene A stored, adding B registers A and B; starting from an empty
    // definition each time would lose A.
    pf::UIStoryboard::Definition definition =
        current && *current ? **current : pf::UIStoryboard::Definition{};
    definition.scenes[sceneId] = pf::UIStoryboard::Scene{std::move(make), {}, {}};
    pf::UIStoryboard::registerStoryboard(bundle->name(), kInputPickerStoryboardName, std::move(definition));
}

std::shared_ptr<pf::UIViewController> inputPickerSceneController(const std::string& sceneId) {
    return nk::controller(kInputPickerStoryboardName, sceneId, MerrowBundle());
}

std::shared_ptr<pf::UIView> makeBarStackSceneView(std::shared_ptr<pf::UIStackView>& stack) {
    auto root = pf::UIView::make(pf::Rect{0, 0, 320, 112});
    root->setBackgroundColor(pf::UIColor::white());
    // The caller's pointer is overwritten with the new stack, to which it can then add its bars.
    stack = pf::UIView::make<pf::UIStackView>(root->bounds());
    stack->setAxis(pf::UILayoutConstraintAxis::vertical);
    stack->setAlignment(pf::UIStackViewAlignment::fill);
    stack->setDistribution(pf::UIStackViewDistribution::fill);
    stack->setSpacing(0);
    stack->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(stack);
    root->addConstraints({stack->topAnchor().constraint(root->topAnchor()),
                          root->bottomAnchor().constraint(stack->bottomAnchor()),
                          stack->leadingAnchor().constraint(root->leadingAnchor()),
                          root->trailingAnchor().constraint(stack->trailingAnchor())});
    return root;
}

}  // namespace ov
