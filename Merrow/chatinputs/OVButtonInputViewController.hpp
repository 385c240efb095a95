// The choice-button screen: one send bar per choice, stacked in the order of the choices; a
// tap on a bar calls `selectionClosure` with that choice.
//
// Made only through controller(), from the scene "ButtonInputViewController" of the
// storyboard "InputPicker". The screen owns its bars through its view; the bars' closures
// hold the screen weakly. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/content/OVSimpleObject.hpp"
#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/core/UIStackView.hpp"

class OVButtonInputView;

class OVButtonInputViewController : public pf::UIViewController {
public:
    using SelectionClosure = std::function<void(const std::shared_ptr<OVSimpleObject>&)>;

    static constexpr const char* kSceneId = "ButtonInputViewController";

    OVButtonInputViewController() = default;
    OVButtonInputViewController(std::optional<std::string> nibName, std::shared_ptr<pf::Bundle> bundle)
        : pf::UIViewController(std::move(nibName), std::move(bundle)) {}

    // Outlet: the stack that receives the bars.
    std::weak_ptr<pf::UIStackView> stackView;
    // The choices, in display order.
    std::optional<std::vector<std::shared_ptr<OVSimpleObject>>> content;
    SelectionClosure selectionClosure;

    // The screen of the scene with the choices and the closure set; its view is not loaded.
    static std::shared_ptr<OVButtonInputViewController> controller(
        std::vector<std::shared_ptr<OVSimpleObject>> content, SelectionClosure selectionClosure);

    // A new bar for `object`: its title (empty without one), no image of its own, the theme's
    // main tint colour.
    virtual std::shared_ptr<OVButtonInputView> getButton(const std::shared_ptr<OVSimpleObject>& object);

    // Appends one bar per choice to the stack, in order.
    void viewDidLoad() override;
};
