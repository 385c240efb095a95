// The typed-text screen: hosts either the validated one-line bar (OVTextFieldInputView) or the
// growing multi-line bar (OVTextInputView), chosen by `type`, pinned into `safeAreaPlaceholder`.
// One main-loop turn after loading, the bar's field or text view takes the focus, which opens
// the system keyboard. While the system keyboard is up `belowSeparator` is hidden; one turn
// after each will-show notification, and whenever the bar changes height, the screen announces
// the input area's height ("KeyboardInputSizeChanged").
//
// Made only through controller(), from the scene "TextFieldInputKeyboardViewController" of the
// storyboard "InputPicker". The screen owns its bar (through `textInputView` and its view);
// the bar's closures and the work the screen schedules hold the screen weakly. Its keyboard
// observations end when it is released. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DORavuZuzodad/values/NFBTextFieldMode.hpp"
#include "Merrow/inputcontract/OVTextFieldType.hpp"
#include "Merrow/inputcontract/OVValidationCondition.hpp"
#include "platform/runtime/Notification.hpp"
#include "platform/runtime/ObservationToken.hpp"
#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/core/UITextInputTraitsMixin.hpp"

class OVTextInputKeyboardViewController : public pf::UIViewController {
public:
    using SendButtonClosure = std::function<void(const std::string& text)>;

    static constexpr const char* kSceneId = "TextFieldInputKeyboardViewController";

    OVTextInputKeyboardViewController() = default;
    OVTextInputKeyboardViewController(std::optional<std::string> nibName, std::shared_ptr<pf::Bundle> bundle)
        : pf::UIViewController(std::move(nibName), std::move(bundle)) {}

    // The traits the bar's field takes; required when the view loads.
    std::shared_ptr<NFBTextFieldMode> textMode;
    std::optional<std::string> placeholder;
    // Which bar to host; required when the view loads.
    std::optional<OVTextFieldType> type;
    // Receives the text that the bar sends.
    SendButtonClosure sendButtonClosure;
    // Outlets of the scene: a line under the bar, hidden while the system keyboard is up, and
    // the container the bar is pinned into.
    std::weak_ptr<pf::UIView> belowSeparator;
    std::weak_ptr<pf::UIView> safeAreaPlaceholder;
    // The hosted bar, and its field or text view that takes the focus.
    std::shared_ptr<pf::UIView> textInputView;
    std::shared_ptr<pf::UIResponder> textResponder;

    // The screen of the scene with the four values stored; its view is not loaded.
    static std::shared_ptr<OVTextInputKeyboardViewController> controller(
        OVTextFieldType type, std::shared_ptr<NFBTextFieldMode> textMode,
        std::optional<std::string> placeholder, SendButtonClosure sendButtonClosure);

    // Builds the one-line bar with the rules, dressed by `textMode`, the send key and
    // `placeholder`.
    virtual void setupTextField(std::vector<OVValidationCondition> validations);
    // Builds the growing bar with `placeholder`, its attachment area hidden, dressed by
    // `textMode`.
    virtual void setupTextInputView();

    // Observers of the system keyboard's notifications.
    virtual void keyboardDidDisappear();
    virtual void keyboardWillShowNotification(const pf::Notification& notification);
    virtual void keyboardDidAppear();
    virtual void keyboardWillDisappear(const pf::Notification& notification);

    // Builds the bar, pins it into `safeAreaPlaceholder`, starts observing the system keyboard
    // and gives the bar the focus one turn later.
    void viewDidLoad() override;

private:
    std::weak_ptr<OVTextInputKeyboardViewController> weakScreen();
    void applyTextMode(pf::UITextInputTraitsMixin& input) const;

    std::vector<pf::ObservationToken> m_keyboardObservations;
};
