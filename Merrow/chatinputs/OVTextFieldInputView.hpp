// The chat's one-line answer bar: a form text field on the theme's input background image, a
// send button, and under them an error row that shows the first complaint of the bar's
// validation rules. Loaded from the framework's nib "TextFieldInputView".
//
// The rules are tested in order against the field's text at every send attempt and every
// edit, but complaints show only from the first send attempt on (`checkHasBeenDoneAtLeastOnce`);
// from then on each edit shows or hides the error row live. Showing or hiding the row changes
// the bar's height: that change is animated over 0.3 s and `sizeDidChangeClosure` is called
// 0.01 s after it starts. A send with every rule passing disables the send button for good and
// hands the text as typed to `sendClosure`; the return key takes the same path as the button.
// A bar answers once: after that send, neither the button nor the return key sends again.
//
// Made through view(...). The bar owns its subviews (the outlets point into them) and its two
// closures; it is the forwarded delegate of its text field, and the work it schedules for
// itself holds it weakly. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DORavuZuzodad/text/NFBTextField.hpp"
#include "Merrow/inputcontract/OVValidationCondition.hpp"
#include "platform/ui/controls/UIButton.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/UITextFieldDelegate.hpp"
#include "platform/ui/core/UIView.hpp"

class OVTextFieldInputView : public pf::UIView, public pf::UITextFieldDelegate {
public:
    using SendClosure = std::function<void(const std::string& text)>;
    using Closure = std::function<void()>;

    static constexpr const char* kDefaultXibName = "TextFieldInputView";

    explicit OVTextFieldInputView(const pf::Rect& frame = pf::Rect::zero()) : pf::UIView(frame) {}

    // Outlets of the nib.
    std::shared_ptr<NFBTextField> textInput;
    std::shared_ptr<pf::UILabel> errorLabel;
    std::shared_ptr<pf::UIButton> sendButton;
    std::shared_ptr<pf::UIImageView> inputContainer;
    // The rules, tested in order; none counts as an empty list.
    std::optional<std::vector<OVValidationCondition>> validation;
    // Receives the field's text when a send succeeds.
    SendClosure sendClosure;
    // Called after the error row has been shown or hidden with animation; set by the owner.
    Closure sizeDidChangeClosure;
    // Set at the first send attempt, never cleared; no complaint shows before.
    bool checkHasBeenDoneAtLeastOnce = false;
    // The error row holding `errorLabel`, shown and hidden as a whole.
    std::shared_ptr<pf::UIView> errorLabelContainer;

    // A new bar from the nib `xibName` of the framework's bundle (the host's nibs are not
    // asked), with the closure and the rules stored, `placeholder` in the field and the field
    // emptied. A missing nib, outlet or theme is a programming error.
    static std::shared_ptr<OVTextFieldInputView> view(std::optional<std::string> placeholder,
                                                      const std::string& xibName,
                                                      std::vector<OVValidationCondition> validation,
                                                      SendClosure sendClosure);
    // The same with the nib "TextFieldInputView".
    static std::shared_ptr<OVTextFieldInputView> view(std::optional<std::string> placeholder,
                                                      std::vector<OVValidationCondition> validation,
                                                      SendClosure sendClosure);

    // The first rule's complaint about the field's current text, none when every rule passes.
    virtual std::optional<std::string> errorMessage() const;
    // Before the first send attempt hides the error row; afterwards puts the current complaint
    // into the label (which keeps its last text while the row is hidden) and shows the row
    // exactly when there is one.
    virtual void refreshUI();
    // Hides or shows the error row, at alpha 0 or 1.
    virtual void showError(bool visible);
    virtual bool errorVisible() const;
    // refreshUI(), animated over 0.3 s followed by the size notice when the row appears or
    // disappears after the first send attempt; at once otherwise.
    virtual void refreshUIAnimated();
    // The field's editing-changed action.
    virtual void editingDidChanged(pf::NSObject& sender);
    // Calls `sizeDidChangeClosure` when set.
    virtual void notifySizeChangeIfNecessary();
    // The nib's action "sendButton:" of the send button (named apart from the outlet).
    virtual void sendButtonAction(pf::NSObject& sender);

    // The return key sends like the button, and never inserts anything.
    std::optional<bool> textFieldShouldReturn(pf::UITextField& field) override;

    // Stops autofill and paste from returning by themselves, tints the field and the send
    // button with the theme's main colour, hides the error row, and puts the theme's input
    // background and send icon in place.
    void awakeFromNib() override;

private:
    void sendAction();

    bool m_sent = false;
};

namespace ov {

// Registers the nib "TextFieldInputView" in the framework's bundle unless it holds one (once
// per service context); view(...) calls it first.
void registerTextFieldInputViewNib();

}  // namespace ov
