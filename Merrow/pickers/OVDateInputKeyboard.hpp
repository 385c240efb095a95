// The input of a date question (a time of day, a day, or both): a fixed-size keyboard that
// shows the date screen in the input slot and answers with a date content holding the picked
// date and its text.
//
// Made by the input factory with the mode, the start date and the optional bounds; owned by
// the conversation screen. It owns its screen (`mainController`) while shown. Each show builds
// a new screen from the start date, so a picked date is not carried over. Main thread.
#pragma once

#include <memory>
#include <optional>

#include "Merrow/chatinputs/OVSlotKeyboard.hpp"
#include "Merrow/inputcontract/OVDateInputMode.hpp"
#include "Merrow/inputcontract/OVInputType.hpp"
#include "platform/values/Date.hpp"

class OVDateInputKeyboard : public OVSlotKeyboard {
public:
    OVDateInputKeyboard() = default;
    // init(mode:date:minDate:maxDate:).
    OVDateInputKeyboard(OVDateInputMode mode, pf::Date date, std::optional<pf::Date> minDate,
                        std::optional<pf::Date> maxDate)
        : currentDate(date), minDate(minDate), maxDate(maxDate), mode(mode) {}

    // The start date of every screen this keyboard shows.
    std::optional<pf::Date> currentDate;
    // The picker's bounds; none leaves that side open.
    std::optional<pf::Date> minDate;
    std::optional<pf::Date> maxDate;
    OVDateInputMode mode = OVDateInputMode::time;
    // The date screen being shown.
    std::shared_ptr<pf::UIViewController> mainController;

    // Slides a new date screen into the slot, made from the mode, the start date and the bounds;
    // the screen answers through `didSendClosure` directly (the keyboard's own send closure is
    // left as it is). A keyboard without a start date is a programming error.
    void show(const std::shared_ptr<pf::UIViewController>& presenting,
              OVInputSendClosure didSendClosure) override;
    // Slides the screen out of the slot and takes it from its parent.
    void hide() override;
};
