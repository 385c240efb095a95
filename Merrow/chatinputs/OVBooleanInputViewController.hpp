// The yes/no screen: one send bar for the positive answer (the theme's positive send icon, the
// theme's main tint colour) above one for the negative answer (the negative send icon, grey),
// each only when its title is set. A tap on a bar calls `selectionClosure` with true or false.
// Used by the yes/no keyboard and, for its open and skip buttons, by the host-controller
// keyboard.
//
// Made only through controller(), from the scene "BooleanInputViewController" of the
// storyboard "InputPicker". The screen owns its bars through its view; the bars' closures
// hold the screen weakly. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/core/UIStackView.hpp"

class OVButtonInputView;

class OVBooleanInputViewController : public pf::UIViewController {
public:
    using SelectionClosure = std::function<void(bool)>;

    static constexpr const char* kSceneId = "BooleanInputViewController";

    OVBooleanInputViewController() = default;
    OVBooleanInputViewController(std::optional<std::string> nibName, std::shared_ptr<pf::Bundle> bundle)
        : pf::UIViewController(std::move(nibName), std::move(bundle)) {}

    // Outlet: the stack that receives the bars.
    std::weak_ptr<pf::UIStackView> stackView;
    // Titles of the two bars; no bar for a title that is not set.
    std::optional<std::string> positive;
    std::optional<std::string> negative;
    SelectionClosure selectionClosure;

    // The screen of the scene with both titles and the closure set; its view is not loaded.
    static std::shared_ptr<OVBooleanInputViewController> controller(std::optional<std::string> positive,
                                                                    std::optional<std::string> negative,
                                                                    SelectionClosure selectionClosure);

    // A new positive bar; none without a positive title.
    virtual std::shared_ptr<OVButtonInputView> getPositiveButton();
    // A new negative bar; none without a negative title.
    virtual std::shared_ptr<OVButtonInputView> getNegativeButton();

    // Appends the positive bar, then the negative one, to the stack.
    void viewDidLoad() override;

private:
    std::shared_ptr<OVButtonInputView> makeBar(const std::string& title, bool value,
                                               std::optional<pf::UIImage> image,
                                               std::optional<pf::UIColor> textColor);
};
