/*
 * Decides whether a row's current value passes one rule, and yields the text to show when it does
 * not. The rule kind selects a branch; the three built-in kinds share one choice between the
 * rule's own message and a localized one, while a custom rule's block returns its text directly.
 */
#include "DORavuZuzodad/form/NFBValidationRow.hpp"

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "DORavuZuzodad/form/NFBRow.hpp"
#include "DORavuZuzodad/values/PhoneCheck.hpp"
#include "NKExtensions/core/StringHelpers.hpp"

namespace {

// A message that is set but empty still wins over the localized text, since the test is on
// presence.
std::string messageOr(const std::optional<std::string>& custom, std::string_view key) {
    return custom ? *custom : DORavuZuzodadLocalizedString(key);
}

}  // namespace

std::optional<std::string> NFBValidationRow::isValide(NFBRow& row) const {
    switch (m_kind) {
        case Kind::isEmail:
            // An empty field is left to isNotEmpty: an optional address may stay empty.
            if (!row.title || row.title->empty() || nk::isValidEmailAddress(*row.title)) {
                return std::nullopt;
            }
            return messageOr(m_customErrorMessage, "nfb.validation.emailIsNotValide");
        case Kind::isNotEmpty: {
            const auto set = row.valueIsSet();
            // The row's own answer decides when it has one: a row reporting false fails even with
            // a title.
            const bool filled = set ? *set : (row.title && !row.title->empty());
            if (filled) {
                return std::nullopt;
            }
            return messageOr(m_customErrorMessage, "nfb.validation.isEmpty");
        }
        case Kind::isPhone:
            if (!row.title || row.title->empty() || nfb::isPhoneInternal(*row.title)) {
                return std::nullopt;
            }
            return messageOr(m_customErrorMessage, "nfb.validation.phoneIsNotValide");
        case Kind::custom:
            return m_block ? m_block(row) : std::nullopt;
    }
    return std::nullopt;
}
