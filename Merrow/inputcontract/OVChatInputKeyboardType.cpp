/*
 * Turns a keyboard's raw string into a kind plus a prediction flag, and derives from that pair
 * what the typed-text keyboard needs. inputKeyboard() does the parsing and falls back to text for
 * an unknown string. inputType() then combines textFieldType(), which picks the field and its
 * validation conditions, with textMode(), which picks the typing mode, and hands both to the
 * registered factory.
 */
#include "Merrow/inputcontract/OVChatInputKeyboardType.hpp"

#include <array>

#include "Merrow/botmodel/InputConstants.hpp"
#include "Merrow/inputcontract/InputObjectFactory.hpp"
#include "platform/runtime/Excerpt.hpp"
#include "platform/runtime/Trace.hpp"

namespace {

// Raw strings in the order they are compared.
constexpr std::array<OVChatInputKeyboardType::Kind, 7> kComparisonOrder = {
    OVChatInputKeyboardType::Kind::text,       OVChatInputKeyboardType::Kind::givenName,
    OVChatInputKeyboardType::Kind::familyName, OVChatInputKeyboardType::Kind::email,
    OVChatInputKeyboardType::Kind::password,   OVChatInputKeyboardType::Kind::phoneNumber,
    OVChatInputKeyboardType::Kind::number,
};

// Text and number have no prediction variant: their modes in textMode() take no flag, and
// description() leaves it out.
bool carriesPrediction(OVChatInputKeyboardType::Kind kind) {
    return kind != OVChatInputKeyboardType::Kind::text && kind != OVChatInputKeyboardType::Kind::number;
}

}  // namespace

OVChatInputKeyboardType OVChatInputKeyboardType::inputKeyboard(std::string_view type, bool prediction) {
    for (Kind kind : kComparisonOrder) {
        // The kind's numeric value indexes the raw value table, so the table must follow the order
        // of the enum, not that of kComparisonOrder.
        if (ov::kKeyboardTypeRawValues[static_cast<std::size_t>(kind)] == type) {
            // The flag is dropped for kinds without prediction, so number asked for with
            // prediction true is stored with false.
            return {kind, carriesPrediction(kind) && prediction};
        }
    }
    // An unknown type is logged as an excerpt and does not fail.
    pf::trace("Unexpected error .. type not found !!! text used by default " + pf::excerpt(type),
              pf::LogLevel::Warning);
    return text();
}

std::string_view OVChatInputKeyboardType::rawValue() const {
    return ov::kKeyboardTypeRawValues[static_cast<std::size_t>(m_kind)];
}

std::string OVChatInputKeyboardType::description() const {
    std::string name(rawValue());
    if (!carriesPrediction(m_kind)) {
        return name;
    }
    return name + " (prediction : " + (m_prediction ? "true" : "false") + ")";
}

OVTextFieldType OVChatInputKeyboardType::textFieldType() const {
    using Condition = OVValidationCondition;
    // There is no default case, so a compiler can warn when a new kind is not handled; the return
    // after the switch covers values outside the enum.
    switch (m_kind) {
        case Kind::givenName:
        case Kind::familyName:
        case Kind::password:
        case Kind::number:
            return OVTextFieldType::textField({Condition::isNotEmpty()});
        case Kind::phoneNumber:
            return OVTextFieldType::textField({Condition::isNotEmpty(), Condition::isPhone()});
        case Kind::email:
            return OVTextFieldType::textField({Condition::isEmail(), Condition::isNotEmpty()});
        case Kind::text:
            return OVTextFieldType::textView();
    }
    return OVTextFieldType::textView();
}

OVTextFieldModeChoice OVChatInputKeyboardType::textMode() const {
    switch (m_kind) {
        case Kind::givenName:
            return OVTextFieldModeChoice::givenName(m_prediction);
        case Kind::familyName:
            return OVTextFieldModeChoice::familyName(m_prediction);
        case Kind::phoneNumber:
            return OVTextFieldModeChoice::phone(m_prediction);
        case Kind::email:
            return OVTextFieldModeChoice::email(m_prediction);
        case Kind::password:
            return OVTextFieldModeChoice::password(m_prediction);
        case Kind::text:
            return OVTextFieldModeChoice::standardText();
        case Kind::number:
            return OVTextFieldModeChoice::decimalPad();
    }
    return OVTextFieldModeChoice::standardText();
}

std::shared_ptr<OVInputType> OVChatInputKeyboardType::inputType(
    std::optional<std::string> placeHolder) const {
    // required() needs a registered factory, so this must not be called before setShared() has
    // been given one.
    return InputObjectFactory::required().textInputKeyboard(textFieldType(), textMode(),
                                                            std::move(placeHolder));
}
