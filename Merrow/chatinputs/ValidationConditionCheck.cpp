/*
 * Tests a value against one rule and, on failure, picks the message to show. passes() decides by
 * the type held in the std::any, and isValide() turns its answer into none or a text.
 */
#include "Merrow/chatinputs/ValidationConditionCheck.hpp"

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "DORavuZuzodad/values/PhoneCheck.hpp"
#include "NKExtensions/core/StringHelpers.hpp"
#include "platform/values/Date.hpp"

namespace ov {

namespace {

bool passes(OVValidationCondition::Kind kind, const std::any& value) {
    // Null for an empty std::any and for every type other than std::string, a character pointer
    // included.
    const auto* text = std::any_cast<std::string>(&value);
    switch (kind) {
        case OVValidationCondition::Kind::isEmail:
            return text != nullptr && nk::isValidEmailAddress(*text);
        case OVValidationCondition::Kind::isNotEmpty:
            // Any number passes, 0 included, because only the type is tested.
            return std::any_cast<double>(&value) != nullptr || std::any_cast<pf::Date>(&value) != nullptr ||
                   (text != nullptr && !text->empty());
        case OVValidationCondition::Kind::isPhone:
            return text == nullptr || nfb::isPhoneInternal(*text);
    }
    // Reached only by a kind outside the enumerators, which fails.
    return false;
}

const char* defaultMessageKey(OVValidationCondition::Kind kind) {
    switch (kind) {
        case OVValidationCondition::Kind::isEmail:
            return "nfb.validation.emailIsNotValide";
        case OVValidationCondition::Kind::isNotEmpty:
            return "nfb.validation.isEmpty";
        case OVValidationCondition::Kind::isPhone:
            return "nfb.validation.phoneIsNotValide";
    }
    return "";
}

}  // namespace

std::optional<std::string> isValide(const OVValidationCondition& condition, const std::any& value) {
    if (passes(condition.kind(), value)) {
        return std::nullopt;
    }
    // A message that is set wins even when it is an empty text.
    if (condition.customErrorMessage()) {
        return *condition.customErrorMessage();
    }
    return DORavuZuzodadLocalizedString(defaultMessageKey(condition.kind()));
}

}  // namespace ov
