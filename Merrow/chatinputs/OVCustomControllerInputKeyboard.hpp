// A fixed-size keyboard for a question answered in a screen of the host application: it shows
// an open bar and, with a skip text, a skip bar in the input slot (the yes/no screen). Open
// announces the host screen's name with "showCustomController" (the conversation screen then
// presents the host's custom input); skip answers at once with skip(skipMessage).
//
// Owned by the conversation screen; it owns its screen (`mainController`) while shown, and the
// screen's closure holds the keyboard weakly. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Merrow/chatinputs/OVSlotKeyboard.hpp"
#include "Merrow/inputcontract/OVInputType.hpp"

class OVCustomControllerInputKeyboard : public OVSlotKeyboard {
public:
    OVCustomControllerInputKeyboard() = default;
    OVCustomControllerInputKeyboard(std::string controllerName, std::string openMessage,
                                    std::optional<std::string> skipMessage)
        : controllerName(std::move(controllerName)),
          openMessage(std::move(openMessage)),
          skipMessage(std::move(skipMessage)) {}

    // The host screen to open, the open bar's title, and the skip bar's title and answer
    // (no skip bar without one).
    std::optional<std::string> controllerName;
    std::optional<std::string> openMessage;
    std::optional<std::string> skipMessage;
    // The yes/no screen being shown.
    std::shared_ptr<pf::UIViewController> mainController;

    void show(const std::shared_ptr<pf::UIViewController>& presenting,
              OVInputSendClosure didSendClosure) override;
    // Slides the screen out of the slot and takes it from its parent (it stays referenced).
    void hide() override;

    // A tap on a bar: true (open) posts "showCustomController" with the name and sends
    // nothing; false (skip) answers skip(skipMessage) with no context entries and no send
    // options, when a send closure is stored.
    virtual void handleObject(bool value);
};
