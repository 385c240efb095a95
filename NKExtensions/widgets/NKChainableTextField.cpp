/*
 * Handles the return key by moving the focus along a chain of fields, with the delegate as the end
 * of the chain.
 */
#include "NKExtensions/widgets/NKChainableTextField.hpp"

#include "platform/ui/core/Selector.hpp"

std::shared_ptr<NKChainableTextField> NKChainableTextField::make(const pf::Rect& frame) {
    auto field = std::make_shared<NKChainableTextField>(Key{}, frame);
    field->initSetup();
    return field;
}

void NKChainableTextField::initSetup() {
    addTarget(std::static_pointer_cast<pf::NSObject>(shared_from_this()),
              PF_SELECTOR(NKChainableTextField, editingDidEndOnExit),
              pf::UIControlEvents::editingDidEndOnExit);
}

void NKChainableTextField::editingDidEndOnExit(pf::NSObject&) {
    if (auto next = nextField()) {
        (void)next->becomeFirstResponder();
        // A live next field ends the handling here, even if it refuses the focus, so the delegate
        // hears nothing in that case.
        return;
    }
    if (auto delegate = chainableDelegate()) {
        delegate->chainableTextFieldDidEndOnExit(*this);
    }
}
