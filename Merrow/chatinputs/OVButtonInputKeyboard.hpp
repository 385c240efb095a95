// A fixed-size keyboard that shows one send bar per choice in the input slot and answers with
// the one chosen item as a multiple-object content.
//
// Owned by whoever shows it (the conversation screen). It owns its screen (`mainController`)
// while shown; the screen's closure holds the keyboard weakly. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Merrow/chatinputs/OVSlotKeyboard.hpp"
#include "Merrow/content/OVSimpleObject.hpp"
#include "Merrow/inputcontract/OVInputType.hpp"

class OVButtonInputKeyboard : public OVSlotKeyboard {
public:
    OVButtonInputKeyboard() = default;
    explicit OVButtonInputKeyboard(std::vector<std::shared_ptr<OVSimpleObject>> content)
        : content(std::move(content)) {}

    // The choices, in display order.
    std::optional<std::vector<std::shared_ptr<OVSimpleObject>>> content;
    // The choice-button screen being shown.
    std::shared_ptr<pf::UIViewController> mainController;

    // Stores the closure and slides a new choice-button screen into the slot; a tap answers
    // with multipleObject([the chosen item]), no context entries and no send options.
    void show(const std::shared_ptr<pf::UIViewController>& presenting,
              OVInputSendClosure didSendClosure) override;
    // Slides the screen out of the slot and takes it from its parent.
    void hide() override;
};
