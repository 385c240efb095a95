// The input of a number question over a short range: a fixed-size keyboard that shows one
// wheel of the values from `min` to `max` by `step` in the wheel screen, with the unit beside
// the selected value, and answers with a number content holding the value and its text
// ("20 jambonnaux").
//
// Selections are one-element lists holding the value's plain decimal text ("-20", "1500").
// Made by the input factory; owned by the conversation screen. It owns the wheel screen
// (`mainController`) while shown; the closures it hands to the screen and to the wheel's
// column hold it weakly. Each show builds a new screen from the start value, or from the
// wheel's value nearest to it when the wheel does not offer it (a rating from 1 to 5 asked
// with the start value 0 starts on 1), so that the wheel, the bar and the answer sent
// without a turn agree. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DORavuZuzodad/rows/NKPickerColumn.hpp"
#include "Merrow/chatinputs/OVSlotKeyboard.hpp"
#include "Merrow/inputcontract/OVInputType.hpp"

class OVCustomNumberInputKeyboard : public OVSlotKeyboard {
public:
    using Selection = std::vector<std::string>;

    OVCustomNumberInputKeyboard() = default;
    // init(value:min:max:step:unit:unitPluralForm:).
    OVCustomNumberInputKeyboard(std::int64_t value, std::int64_t min, std::int64_t max, std::int64_t step,
                                std::string unit, std::optional<std::string> unitPluralForm = std::nullopt)
        : value(value),
          min(min),
          max(max),
          step(step),
          unit(std::move(unit)),
          unitPluralForm(std::move(unitPluralForm)) {}

    // The start value.
    std::int64_t value = 0;
    // The first value of the wheel and the largest one it may hold.
    std::int64_t min = 0;
    std::int64_t max = 0;
    // The distance between two values of the wheel.
    std::int64_t step = 1;
    // The unit of 0, and of every value without a plural form.
    std::string unit;
    // The unit of every value other than 0.
    std::optional<std::string> unitPluralForm;
    // The wheel screen being shown.
    std::shared_ptr<pf::UIViewController> mainController;

    // Stores the closure and slides a new wheel screen into the slot, on startValue().
    void show(const std::shared_ptr<pf::UIViewController>& presenting,
              OVInputSendClosure didSendClosure) override;
    // Slides the screen out of the slot and takes it from its parent.
    void hide() override;

    // Answers with number(value, its text), no context entries and no send option; nothing
    // without a send closure.
    virtual void send(const Selection& selection);
    // The one-element selection of `value`.
    virtual Selection component(std::int64_t value) const;
    // The first text as a whole number; 0 when it is not one (or when there is none).
    virtual std::int64_t valueFromComponent(const Selection& component) const;
    // "<value> <unit of the value>".
    virtual std::optional<std::string> formattedStr(const Selection& component) const;
    // `unit` for a text reading 0 (or not a whole number), else the plural form, or `unit`
    // without one.
    virtual std::string unitLabel(const std::string& value) const;
    // The one column: min, min + step, … up to max, 200 points wide, without wrap-around, on
    // startValue(), with the unit of the selected value beside it. A step below 1 gives a
    // column without values, as does a minimum above the maximum.
    virtual std::vector<std::shared_ptr<NKPickerColumn>> pickerModel();
    // The value the wheel starts on, which the bar shows and a tap before any turn sends:
    // `value` when the wheel offers it, else the offered value nearest to it (the lower one
    // of two equally near); `value` itself when the wheel offers no value at all.
    std::int64_t startValue() const;
};
