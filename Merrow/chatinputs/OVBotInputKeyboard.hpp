// The free-text composer: a fixed-size keyboard that fills the input slot with the growing
// text bar (attachment area shown) and, when the user sends, does not answer at once: it
// resigns the slot's focus and presents the send-options screen from the controller that
// showed it. Only when the user saves there does the answer (the text as typed, not secured)
// reach the answer closure, with the chosen send option and no context entries.
//
// Owned by whoever shows it (the conversation screen). It owns its bar (`textView`) from
// show() on; the presenting controller is held weakly, and the closures it hands out hold the
// composer weakly. Main thread.
#pragma once

#include <memory>
#include <optional>

#include "Merrow/chatinputs/OVSlotKeyboard.hpp"
#include "Merrow/content/OVMessageContent.hpp"
#include "Merrow/inputcontract/OVInputType.hpp"

class OVTextInputView;

class OVBotInputKeyboard : public OVSlotKeyboard {
public:
    OVBotInputKeyboard() = default;

    // The text bar while shown.
    std::shared_ptr<OVTextInputView> textView;
    // The controller that showed the composer; the send-options screen is presented from it.
    std::weak_ptr<pf::UIViewController> fromController;

    // Stores the closure and the presenting controller, and pins a new text bar to the slot's
    // four edges, without animation or height announcement.
    void show(const std::shared_ptr<pf::UIViewController>& presenting,
              OVInputSendClosure didSendClosure) override;
    // Asks the slot, when there is one, to resign first responder; the bar stays in place.
    void hide() override;

    // Builds the send-options screen whose Save hands `answer` with the chosen option to the
    // answer closure, and presents it (animated, in its navigation controller) from
    // `fromController` when that still exists. Returns the navigation controller.
    virtual std::shared_ptr<pf::UIViewController> presentSendOption(const OVMessageContent& answer);
};
