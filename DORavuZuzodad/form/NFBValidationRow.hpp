// One validation rule of a form row: an e-mail address, a filled field, a phone number (each
// with an optional message of its own instead of the library's text), or a block of the
// screen's that gives the error text. `isValide` gives the rule's message for a row, none when
// the row passes; no rule alerts by itself. The e-mail and phone rules pass an empty or absent
// text: only isNotEmpty asks for a value. A plain value. Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

class NFBRow;

class NFBValidationRow {
public:
    enum class Kind { isEmail, isNotEmpty, isPhone, custom };
    using Block = std::function<std::optional<std::string>(NFBRow& row)>;

    static NFBValidationRow isEmail(std::optional<std::string> customErrorMessage = std::nullopt) {
        return NFBValidationRow(Kind::isEmail, std::move(customErrorMessage), nullptr);
    }
    static NFBValidationRow isNotEmpty(std::optional<std::string> customErrorMessage = std::nullopt) {
        return NFBValidationRow(Kind::isNotEmpty, std::move(customErrorMessage), nullptr);
    }
    static NFBValidationRow isPhone(std::optional<std::string> customErrorMessage = std::nullopt) {
        return NFBValidationRow(Kind::isPhone, std::move(customErrorMessage), nullptr);
    }
    static NFBValidationRow custom(Block block) {
        return NFBValidationRow(Kind::custom, std::nullopt, std::move(block));
    }

    Kind kind() const { return m_kind; }
    const std::optional<std::string>& customErrorMessage() const { return m_customErrorMessage; }

    // The e-mail and phone rules let an absent title pass; an empty title is tested like any
    // text. The not-empty rule asks the row whether its value is set (NFBRow::valueIsSet),
    // else wants a non-empty title. A custom rule without a block passes.
    std::optional<std::string> isValide(NFBRow& row) const;

private:
    NFBValidationRow(Kind kind, std::optional<std::string> message, Block block)
        : m_kind(kind), m_customErrorMessage(std::move(message)), m_block(std::move(block)) {}

    Kind m_kind;
    std::optional<std::string> m_customErrorMessage;
    Block m_block;
};
