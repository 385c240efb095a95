// The kind of typed answer a keyboard question asks for: its text keyboard, the checks the
// typed text must pass and the traits of the field.
//
// Five kinds carry a `prediction` flag (the field then declares its content type, so the
// system may suggest a value); `text` and `number` have none. Two keyboard types are equal
// when their description() texts are equal, so the flag counts. A plain value; main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Merrow/inputcontract/OVInputType.hpp"
#include "Merrow/inputcontract/OVTextFieldModeChoice.hpp"
#include "Merrow/inputcontract/OVTextFieldType.hpp"
#include "Merrow/inputcontract/SettingDisplayble.hpp"

class OVChatInputKeyboardType : public SettingDisplayble {
public:
    enum class Kind { givenName, familyName, phoneNumber, email, password, text, number };

    static OVChatInputKeyboardType givenName(bool prediction) { return {Kind::givenName, prediction}; }
    static OVChatInputKeyboardType familyName(bool prediction) { return {Kind::familyName, prediction}; }
    static OVChatInputKeyboardType phoneNumber(bool prediction) { return {Kind::phoneNumber, prediction}; }
    static OVChatInputKeyboardType email(bool prediction) { return {Kind::email, prediction}; }
    static OVChatInputKeyboardType password(bool prediction) { return {Kind::password, prediction}; }
    static OVChatInputKeyboardType text() { return {Kind::text, false}; }
    static OVChatInputKeyboardType number() { return {Kind::number, false}; }

    // The kind whose raw string equals `type` exactly, with `prediction` for the kinds that
    // carry it. Any other string gives `text` and a warning trace line naming the string.
    static OVChatInputKeyboardType inputKeyboard(std::string_view type, bool prediction);

    Kind kind() const { return m_kind; }
    // The flag of the five kinds that carry one; false for `text` and `number`.
    bool prediction() const { return m_prediction; }
    // "givenName", "familyName", "phoneNumber", "email", "password", "text" or "number".
    std::string_view rawValue() const;

    // "email (prediction : true)" for a kind with the flag, "text" and "number" otherwise.
    std::string description() const;
    std::string descriptionForSetting() const override { return description(); }

    // The field the keyboard hosts and its traits, as the text keyboard receives them.
    OVTextFieldType textFieldType() const;
    OVTextFieldModeChoice textMode() const;

    // A new text keyboard for this kind, made by the registered InputObjectFactory.
    std::shared_ptr<OVInputType> inputType(std::optional<std::string> placeHolder) const;

    friend bool operator==(const OVChatInputKeyboardType& a, const OVChatInputKeyboardType& b) {
        return a.description() == b.description();
    }

private:
    OVChatInputKeyboardType(Kind kind, bool prediction) : m_kind(kind), m_prediction(prediction) {}
    Kind m_kind;
    bool m_prediction;
};
