// The input of a yes/no question: a fixed-size keyboard that shows the yes/no screen in the
// input slot and answers with a boolean content holding the value and the chosen item.
//
// Made by the input factory with both choices; owned by the conversation screen. It owns its
// screen (`mainController`) while shown; the screen's closure holds the keyboard weakly.
// Main thread.
#pragma once

#include <memory>
#include <optional>

#include "Merrow/chatinputs/OVSlotKeyboard.hpp"
#include "Merrow/content/OVSimpleObject.hpp"
#include "Merrow/inputcontract/OVInputType.hpp"

class OVBooleanInputKeyboard : public OVSlotKeyboard {
public:
    OVBooleanInputKeyboard() = default;
    OVBooleanInputKeyboard(std::shared_ptr<OVSimpleObject> positive, std::shared_ptr<OVSimpleObject> negative)
        : positive(std::move(positive)), negative(std::move(negative)) {}

    // The "yes" and "no" choices.
    std::shared_ptr<OVSimpleObject> positive;
    std::shared_ptr<OVSimpleObject> negative;
    // The yes/no screen being shown.
    std::shared_ptr<pf::UIViewController> mainController;

    // Stores the closure and slides a new yes/no screen into the slot: the positive choice's
    // title (else "Yes") and the negative one's (else "No").
    void show(const std::shared_ptr<pf::UIViewController>& presenting,
              OVInputSendClosure didSendClosure) override;
    // Slides the screen out of the slot and takes it from its parent.
    void hide() override;

    // Answers with boolean(value, the positive item for true, the negative one for false), no
    // context entries and no send options; nothing without a send closure.
    virtual void handleObject(bool value);
};
