// Which text input the typed-text keyboard hosts: a one-line field that applies its
// validation conditions in order, or the growing text bar (no validation). A plain value.
#pragma once

#include <utility>
#include <vector>

#include "Merrow/inputcontract/OVValidationCondition.hpp"

class OVTextFieldType {
public:
    enum class Kind { textField, textView };

    static OVTextFieldType textField(std::vector<OVValidationCondition> validationRules) {
        return {Kind::textField, std::move(validationRules)};
    }
    static OVTextFieldType textView() { return {Kind::textView, {}}; }

    Kind kind() const { return m_kind; }
    // The conditions of a text field, in the order they are checked; empty for a text view.
    const std::vector<OVValidationCondition>& validationRules() const { return m_validationRules; }

    friend bool operator==(const OVTextFieldType&, const OVTextFieldType&) = default;

private:
    OVTextFieldType(Kind kind, std::vector<OVValidationCondition> rules)
        : m_kind(kind), m_validationRules(std::move(rules)) {}
    Kind m_kind;
    std::vector<OVValidationCondition> m_validationRules;
};
