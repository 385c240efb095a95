// One check that a typed text must pass before a one-line text keyboard sends it: an e-mail
// address, a non-empty text, or a phone number, each with an optional message of its own
// that replaces the form builder's default message. A plain value; the text inputs apply it.
#pragma once

#include <optional>
#include <string>

class OVValidationCondition {
public:
    enum class Kind { isEmail, isNotEmpty, isPhone };

    static OVValidationCondition isEmail(std::optional<std::string> customErrorMessage = std::nullopt) {
        return {Kind::isEmail, std::move(customErrorMessage)};
    }
    static OVValidationCondition isNotEmpty(std::optional<std::string> customErrorMessage = std::nullopt) {
        return {Kind::isNotEmpty, std::move(customErrorMessage)};
    }
    static OVValidationCondition isPhone(std::optional<std::string> customErrorMessage = std::nullopt) {
        return {Kind::isPhone, std::move(customErrorMessage)};
    }

    Kind kind() const { return m_kind; }
    const std::optional<std::string>& customErrorMessage() const { return m_customErrorMessage; }

    friend bool operator==(const OVValidationCondition&, const OVValidationCondition&) = default;

private:
    OVValidationCondition(Kind kind, std::optional<std::string> message)
        : m_kind(kind), m_customErrorMessage(std::move(message)) {}
    Kind m_kind;
    std::optional<std::string> m_customErrorMessage;
};
