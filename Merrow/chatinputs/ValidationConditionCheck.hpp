// Applying a validation rule of the typed-text keyboards to a value.
//
// The value is tested as it is, nothing trimmed: a text is a std::string, a number a double,
// a date a pf::Date; an empty std::any stands for no value. Main thread (the default messages
// come from the form library's localisation table).
#pragma once

#include <any>
#include <optional>
#include <string>

#include "Merrow/inputcontract/OVValidationCondition.hpp"

namespace ov {

// None when `value` passes the rule, else the rule's own message or, without one, the form
// library's localised default:
// - isEmail: a text that is a valid e-mail address ("nfb.validation.emailIsNotValide"); any
//   other value fails;
// - isNotEmpty: a number, a date or a text of at least one character ("nfb.validation.isEmpty");
//   no value or a value of another type fails;
// - isPhone: a text that reads as a phone number of the default region, or any value that is
//   not a text ("nfb.validation.phoneIsNotValide").
std::optional<std::string> isValide(const OVValidationCondition& condition, const std::any& value);

}  // namespace ov
