/*
 * Turns the variant held by a number question into its setting name and into the picker or
 * keyboard that asks for it.
 */
#include "Merrow/storemodel/OVNumberInputType.hpp"

std::string OVNumberInputType::description() const {
    static const char* const names[] = {"distance", "altitude", "duration", "keyboardNumber", "customNumber"};
    // Indexed by the variant's position, so the names must keep the order of Case: an Altitude has
    // index 1 and reads "altitude".
    return names[m_case.index()];
}

OVMessageInputType OVNumberInputType::inputType(std::optional<std::string> placeHolder) const {
    using MIT = OVMessageInputType;
    if (const auto* c = as<Distance>()) {
        return MIT::DistancePicker{ov::DistanceMode::kmMeter(1000, 100), c->distanceInMeter};
    }
    if (const auto* c = as<Altitude>()) {
        return MIT::DistancePicker{ov::DistanceMode::meter(5000, 50), c->distanceInMeter};
    }
    if (const auto* c = as<Duration>()) {
        return MIT::DurationPicker{c->duration, c->maxHours, c->showsSeconds};
    }
    if (as<KeyboardNumber>() != nullptr) {
        return MIT::Keyboard{OVChatInputKeyboardType::number(), std::move(placeHolder)};
    }
    // The other four alternatives have returned by now; a new one without its own branch would
    // make std::get throw here.
    const auto& c = std::get<CustomNumber>(m_case);
    return MIT::CustomNumberPicker{c.value, c.min, c.max, c.step, c.unit, c.unitPluralForm};
}
