// The base of the chat's fixed-size keyboards: inputs that the conversation screen embeds in
// the input slot under the bubble list. The screen sets `inputView` to its slot, then calls
// show() with itself and its answer closure; hide() when it changes the input. Each subclass
// also conforms to OVInputType (it keeps its own send closure and says fixeSizeKeyboard).
//
// The keyboard is owned by the conversation screen through a shared pointer; it holds the slot
// strongly while it is shown. Main thread.
#pragma once

#include <memory>

#include "Merrow/inputcontract/OVInputType.hpp"
#include "platform/runtime/NSObject.hpp"
#include "platform/ui/controllers/UIViewController.hpp"

class OVPlaceHolderInputView;

class OVInputKeyboardType : public pf::NSObject, public std::enable_shared_from_this<OVInputKeyboardType> {
public:
    OVInputKeyboardType() = default;
    ~OVInputKeyboardType() override;

    // The slot the keyboard puts its view into; none until the conversation screen sets it.
    virtual std::shared_ptr<OVPlaceHolderInputView> inputView() const { return m_inputView; }
    virtual void setInputView(std::shared_ptr<OVPlaceHolderInputView> inputView) {
        m_inputView = std::move(inputView);
    }

    // Shows the keyboard in the slot for `presenting`; `didSendClosure` receives the answer.
    // Abstract: the base stops the program with "to be subclassed".
    virtual void show(const std::shared_ptr<pf::UIViewController>& presenting,
                      OVInputSendClosure didSendClosure);
    // Takes the keyboard out of the slot. Abstract like show().
    virtual void hide();

protected:
    // The slot, which must be set before show() and hide(); `who` names the caller in the
    // programming error raised without one.
    OVPlaceHolderInputView& requiredInputView(const char* who) const;

private:
    std::shared_ptr<OVPlaceHolderInputView> m_inputView;
};
