/*
 * The defaults for a chat keyboard without behaviour of its own: show() and hide() stop the
 * program, and subclasses reach their slot through requiredInputView().
 */
#include "Merrow/chatinputs/OVInputKeyboardType.hpp"

#include <string>

#include "Merrow/chatinputs/OVPlaceHolderInputView.hpp"
#include "platform/runtime/Error.hpp"

OVInputKeyboardType::~OVInputKeyboardType() = default;

void OVInputKeyboardType::show(const std::shared_ptr<pf::UIViewController>&, OVInputSendClosure) {
    pf::fatal("to be subclassed");
}

void OVInputKeyboardType::hide() {
    pf::fatal("to be subclassed");
}

OVPlaceHolderInputView& OVInputKeyboardType::requiredInputView(const char* who) const {
    // Tests the stored slot, so an override of inputView() has no effect here.
    if (!m_inputView) {
        pf::fatal(std::string(who) + ": the input slot must be set before the keyboard is shown or hidden");
    }
    return *m_inputView;
}
