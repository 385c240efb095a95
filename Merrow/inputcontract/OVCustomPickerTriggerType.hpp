// How an input that answers in a screen of the host opens that screen: from a control titled
// `openMessage` (with a second control titled `skipMessage` when the question may be
// skipped), or by itself `delay` seconds after the input is shown. A plain value.
#pragma once

#include <optional>
#include <string>
#include <variant>

class OVCustomPickerTriggerType {
public:
    struct Button {
        std::string openMessage;
        std::optional<std::string> skipMessage;
    };
    struct Automatically {
        double delay = 0;
    };

    static OVCustomPickerTriggerType button(std::string openMessage, std::optional<std::string> skipMessage) {
        return OVCustomPickerTriggerType(Button{std::move(openMessage), std::move(skipMessage)});
    }
    static OVCustomPickerTriggerType automatically(double delay) {
        return OVCustomPickerTriggerType(Automatically{delay});
    }

    // The payload of the case, or null for the other case.
    const Button* asButton() const { return std::get_if<Button>(&m_value); }
    const Automatically* asAutomatically() const { return std::get_if<Automatically>(&m_value); }

private:
    explicit OVCustomPickerTriggerType(std::variant<Button, Automatically> value)
        : m_value(std::move(value)) {}
    std::variant<Button, Automatically> m_value;
};
