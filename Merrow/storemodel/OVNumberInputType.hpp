// The kind of number a number question asks for, with what its keyboard needs: a distance
// or an altitude in metres, a duration, a typed number, or an integer picked on a wheel with
// a unit. inputType() turns it into the message input type to show. A plain value; its
// setting title (description()) is the case name. Main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "Merrow/inputcontract/OVMessageInputType.hpp"
#include "Merrow/inputcontract/SettingDisplayble.hpp"

class OVNumberInputType : public SettingDisplayble {
public:
    struct Distance {
        double distanceInMeter = 0;
        std::int64_t maxKm = 0;
        std::int64_t step = 0;
    };
    struct Altitude {
        double distanceInMeter = 0;
        std::int64_t max = 0;
        std::int64_t step = 0;
    };
    struct Duration {
        double duration = 0;
        bool showsSeconds = false;
        std::int64_t maxHours = 0;
    };
    struct KeyboardNumber {
        std::string placeholder;
    };
    struct CustomNumber {
        std::int64_t value = 0;
        std::int64_t min = 0;
        std::int64_t max = 0;
        std::int64_t step = 0;
        std::string unit;
        std::optional<std::string> unitPluralForm;
    };
    using Case = std::variant<Distance, Altitude, Duration, KeyboardNumber, CustomNumber>;

    template <class Payload>
    requires std::is_constructible_v<Case, Payload> OVNumberInputType(Payload payload)
        : m_case(std::move(payload)) {}

    const Case& value() const { return m_case; }
    template <class Payload>
    const Payload* as() const {
        return std::get_if<Payload>(&m_case);
    }

    // "distance", "altitude", "duration", "keyboardNumber" or "customNumber".
    std::string description() const;
    std::string descriptionForSetting() const override { return description(); }

    // The distance wheel always runs to 1000 km in steps of 100 m and the altitude wheel to
    // 5000 m in steps of 50 m; a typed number takes `placeHolder`, not its own placeholder.
    OVMessageInputType inputType(std::optional<std::string> placeHolder) const;

private:
    Case m_case;
};
