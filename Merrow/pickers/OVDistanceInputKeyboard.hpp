// The input of a distance or altitude question: a fixed-size keyboard that shows, in the wheel
// screen, either a wheel of whole kilometres beside a wheel of metres (`kmMeter`) or one wheel
// of metres (`meter`), with the unit beside each selection, and answers with a distance
// content holding the metres and the distance's text ("1.5 km", "900 m").
//
// Every number on the wheels, in the selections and on the bar is written in the user's
// locale by a decimal number formatter ("1,000") and read back by one that accepts whole
// numbers only. Each formatting of a selection also stores its metres in `distance`, so a
// keyboard shown again starts from the last selection it formatted.
//
// Made by the input factory; owned by the conversation screen. It owns the wheel screen
// (`mainController`) while shown; the closures it hands to the screen hold it weakly. Main
// thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DORavuZuzodad/rows/NKPickerColumn.hpp"
#include "Merrow/chatinputs/OVSlotKeyboard.hpp"
#include "Merrow/inputcontract/DistanceMode.hpp"
#include "Merrow/inputcontract/OVInputType.hpp"
#include "platform/values/LengthFormatter.hpp"

class OVDistanceInputKeyboard : public OVSlotKeyboard {
public:
    using Selection = std::vector<std::string>;

    OVDistanceInputKeyboard() = default;
    // init(mode:distance:); `distance` in metres.
    OVDistanceInputKeyboard(ov::DistanceMode mode, double distance) : mode(mode), distance(distance) {}

    // The unit style of the bar's text and of the answer's.
    pf::LengthFormatter::UnitStyle titleFormaterStyle = pf::LengthFormatter::UnitStyle::Medium;
    ov::DistanceMode mode = ov::DistanceMode::kmMeter(1000, 100);
    // The start distance in metres; then the metres of the last formatted selection.
    double distance = 0;
    // The wheel screen being shown.
    std::shared_ptr<pf::UIViewController> mainController;

    // Stores the closure and slides a new wheel screen into the slot, on `distance`. A mode
    // that leaves a wheel without values (a step below 1 or above its bound, no kilometre) or
    // a distance that is not finite is a programming error.
    void show(const std::shared_ptr<pf::UIViewController>& presenting,
              OVInputSendClosure didSendClosure) override;
    // Slides the screen out of the slot and takes it from its parent.
    void hide() override;

    // Answers with distance(metres, text), no context entries and no send option; nothing
    // without a send closure.
    virtual void send(const Selection& selection);
    // The texts of the whole kilometres and the metres left over (`kmMeter`), or of the whole
    // distance (`meter`).
    virtual Selection component(double distance) const;
    // The metres of a selection; a text that is not a whole number reads as 0.
    virtual double distanceFromComponent(const Selection& component) const;
    // The distance's text: kilometres from 1000 m on in `kmMeter` mode, else metres; stores
    // the metres in `distance`.
    virtual std::optional<std::string> formattedStr(const Selection& component);
    // Kilometres (100 points, stopping) and metres (100 points, wrap-around), or metres alone
    // (150 points, stopping).
    virtual std::vector<std::shared_ptr<NKPickerColumn>> pickerModel() const;
};
