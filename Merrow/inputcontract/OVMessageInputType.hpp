// What input a message asks for, as a plain value: the kind of input and everything it needs
// (items, bounds, units, placeholder texts). inputType() builds the input object itself
// through the registered InputObjectFactory.
//
// A default-made value is `none` (a message that asks for nothing). Copied freely; no
// equality. Main thread (inputType() makes views and screens).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Merrow/inputcontract/DistanceMode.hpp"
#include "Merrow/inputcontract/OVChatInputKeyboardType.hpp"
#include "Merrow/inputcontract/OVCustomPickerTriggerType.hpp"
#include "Merrow/inputcontract/OVDateInputMode.hpp"
#include "Merrow/inputcontract/OVInputType.hpp"
#include "platform/values/Date.hpp"

class OVSimpleObject;

class OVMessageInputType {
public:
    using Items = std::vector<std::shared_ptr<OVSimpleObject>>;

    struct BooleanKeyboard {
        std::shared_ptr<OVSimpleObject> positive;
        std::shared_ptr<OVSimpleObject> negative;
    };
    struct Keyboard {
        OVChatInputKeyboardType type;
        std::optional<std::string> placeHolder;
    };
    struct MultipleButton {
        Items content;
        bool sortAlpha = false;
        bool allowSearch = false;
    };
    struct CollectionView {
        Items content;
        bool sortAlpha = false;
    };
    struct TagPicker {
        Items content;
        bool sortAlpha = false;
        std::optional<std::string> placeHolder;
    };
    struct ImagePicker {
        double maxImageWidth = 0;
        std::optional<std::string> skipMessage;
    };
    struct DatePicker {
        OVDateInputMode mode = OVDateInputMode::date;
        std::optional<pf::Date> date;
        std::optional<pf::Date> minDate;
        std::optional<pf::Date> maxDate;
        std::optional<std::string> placeHolder;
    };
    struct DurationPicker {
        double duration = 0;
        std::int64_t maxHours = 0;
        bool showSeconds = false;
    };
    struct DistancePicker {
        ov::DistanceMode mode;
        double valueInMeter = 0;
    };
    struct CustomNumberPicker {
        std::int64_t value = 0;
        std::int64_t min = 0;
        std::int64_t max = 0;
        std::int64_t step = 0;
        std::string unit;
        std::optional<std::string> unitPluralForm;
    };
    struct CustomPicker {
        std::string controllerName;
        OVCustomPickerTriggerType triggerOption;
    };
    struct None {};

    using Case =
        std::variant<None, BooleanKeyboard, Keyboard, MultipleButton, CollectionView, TagPicker, ImagePicker,
                     DatePicker, DurationPicker, DistancePicker, CustomNumberPicker, CustomPicker>;

    OVMessageInputType() = default;
    template <class Payload>
    requires std::is_constructible_v<Case, Payload> OVMessageInputType(Payload payload)
        : m_case(std::move(payload)) {}

    static OVMessageInputType none() { return OVMessageInputType(); }

    const Case& value() const { return m_case; }
    bool isNone() const { return std::holds_alternative<None>(m_case); }
    // The payload when the value is of that case, else null.
    template <class Payload>
    const Payload* as() const {
        return std::get_if<Payload>(&m_case);
    }

    // A new input object for the value, or null for `none`:
    // - a date picker without a date starts at the current moment;
    // - a duration picker whose maxHours is 0 allows 72 hours;
    // - a button list shows a search field when allowSearch; a collection never does.
    std::shared_ptr<OVInputType> inputType() const;

private:
    Case m_case;
};
