// The input of a duration question: a fixed-size keyboard that shows, in the wheel screen, an
// hours wheel beside a minutes wheel (and a seconds wheel when seconds are asked), each with
// its unit word beside the selection, and answers with a duration content holding the whole
// seconds and the duration's text in the locale's short units ("1 day, 1 hr").
//
// Selections are lists of plain decimal texts: hours, minutes, and seconds when shown.
// Made by the input factory; owned by the conversation screen. It owns the wheel screen
// (`mainController`) while shown; the closures it hands to the screen hold it weakly. Each
// show builds a new screen from the start duration. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DORavuZuzodad/rows/NKPickerColumn.hpp"
#include "Merrow/chatinputs/OVSlotKeyboard.hpp"
#include "Merrow/inputcontract/OVInputType.hpp"

class OVDurationInputKeyboard : public OVSlotKeyboard {
public:
    using Selection = std::vector<std::string>;

    // Leaves the duration and the hours unset: such a keyboard must not be shown.
    OVDurationInputKeyboard() = default;
    // init(duration:maxHours:showSeconds:); `duration` in seconds.
    OVDurationInputKeyboard(double duration, std::int64_t maxHours, bool showSeconds)
        : duration(duration), maxHours(maxHours), showSeconds(showSeconds) {}

    // The start duration in seconds.
    std::optional<double> duration;
    // The number of rows of the hours wheel (hours 0 to maxHours − 1).
    std::optional<std::int64_t> maxHours;
    // Whether a seconds wheel follows the minutes and the text holds seconds.
    bool showSeconds = false;
    // The wheel screen being shown.
    std::shared_ptr<pf::UIViewController> mainController;

    // Stores the closure and slides a new wheel screen into the slot, on the start duration.
    // A keyboard without duration or hours, or whose duration is not finite, is a programming
    // error.
    void show(const std::shared_ptr<pf::UIViewController>& presenting,
              OVInputSendClosure didSendClosure) override;
    // Slides the screen out of the slot and takes it from its parent.
    void hide() override;

    // Answers with duration(seconds, text), no context entries and no send option; nothing
    // when the formatter gives no text or without a send closure.
    virtual void send(const Selection& selection);
    // The texts of the whole hours (not limited to 24), the minute part and, with seconds, the
    // second part of a duration in seconds.
    virtual Selection component(double duration) const;
    // The duration's text in short units of days, hours and minutes (and seconds when shown);
    // none when the formatter writes nothing.
    virtual std::optional<std::string> formattedStr(const Selection& component) const;
    // Hours (stopping), minutes and seconds (wrap-around), 95 points each, with their unit
    // words. A number of hours below 1 still offers the hour 0, so that every wheel has a row.
    virtual std::vector<std::shared_ptr<NKPickerColumn>> pickerModel() const;

private:
    // The whole seconds of a selection; a text that is not an integer counts as 0, and so does
    // a missing one.
    double durationFromComponent(const Selection& component) const;
};
