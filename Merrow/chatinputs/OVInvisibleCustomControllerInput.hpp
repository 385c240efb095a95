// A fixed-size input for a question answered in a screen of the host application that opens
// by itself: it shows nothing and, `delay` seconds after show(), announces the host screen's
// name with "showCustomController". Its send closure is stored but never called; the answer
// comes from the host's custom input.
//
// Owned by the conversation screen; the scheduled announcement holds the input until it has
// run, and hide() does not cancel it. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Merrow/chatinputs/OVSlotKeyboard.hpp"
#include "Merrow/inputcontract/OVInputType.hpp"

class OVInvisibleCustomControllerInput : public OVSlotKeyboard {
public:
    OVInvisibleCustomControllerInput() = default;
    OVInvisibleCustomControllerInput(std::string controllerName, double delay)
        : controllerName(std::move(controllerName)), delay(delay) {}

    std::optional<std::string> controllerName;
    // Seconds between show() and the announcement.
    std::optional<double> delay;

    // Stores the closure and schedules the announcement `delay` seconds later (a later turn of
    // the main loop for a delay of 0 or none). A delay below zero or not a number counts as 0
    // and one beyond 10^9 seconds as 10^9, each with a warning.
    void show(const std::shared_ptr<pf::UIViewController>& presenting,
              OVInputSendClosure didSendClosure) override;
    // Nothing: there is no view, and an announcement already scheduled still happens.
    void hide() override {}
};
