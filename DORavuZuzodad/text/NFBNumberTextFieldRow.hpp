// The number row: a text row whose value is the optional `number` (never `title`), with the
// fraction digits, length limit and optional currency code its cell gives the number field.
// The not-empty rule tests `number`. Main thread.
#pragma once

#include <optional>
#include <string>

#include "DORavuZuzodad/text/NFBTextFieldRow.hpp"

inline constexpr const char* kNFBNumberTextFieldCellIdentifier = "NFBNumberTextFieldCell";

class NFBNumberTextFieldRow : public NFBTextFieldRow {
public:
    // Every field at its default (0 to 10 fraction digits, 15 characters).
    NFBNumberTextFieldRow() = default;
    // init(number:ccyCode:placeholder:subtitle:minFraction:maxFraction:maximumChar:changedValueBlock:).
    NFBNumberTextFieldRow(std::optional<double> number, std::optional<std::string> ccyCode,
                          std::optional<std::string> placeholder, std::optional<std::string> subtitle,
                          int minFraction, int maxFraction, int maximumChar,
                          ValueChangedBlock changedValueBlock);
    // The same with no currency, no fraction digits and 15 characters.
    NFBNumberTextFieldRow(std::optional<double> number, std::optional<std::string> placeholder,
                          std::optional<std::string> subtitle, ValueChangedBlock changedValueBlock);

    int minimumFraction = 0;
    int maximumFraction = 10;
    int maximumChar = 15;
    // The row's value; none while the text does not read as a number.
    std::optional<double> number;
    // Currency code; none shows a plain decimal number.
    std::optional<std::string> ccyCode;

    std::string nkfIdentifier() const override { return kNFBNumberTextFieldCellIdentifier; }
    std::optional<bool> valueIsSet() const override { return number.has_value(); }
};
