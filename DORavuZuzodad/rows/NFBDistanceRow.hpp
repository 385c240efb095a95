// The form's distance row: a distance in metres, titled in metres or kilometres, picked on
// wheels under the row (a kilometre wheel beside a wrap-around metre wheel, or one metre
// wheel, as `mode` says). Its cell (NFBDistanceCell) writes every wheel change into
// `distanceInMeter` and reports it, a double, through valueChangedBlock.
//
// Numbers and units are written by the current locale's decimal number and length
// formatters; the wheel texts are read back by the same decimal formatter, grouping
// separators included. `title` holds the formatted distance once the cell has been set up.
// Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DORavuZuzodad/form/NFBEditableRow.hpp"
#include "DORavuZuzodad/rows/NKPickerColumn.hpp"
#include "DORavuZuzodad/values/DistanceMode.hpp"
#include "platform/values/LengthFormatter.hpp"

class NFBDistanceRow : public NFBEditableRow {
public:
    // 0 m, kmMeter(maxKm: 999, stepMeter: 100), medium unit style, no custom formatter.
    NFBDistanceRow();
    // init(distanceInMeter:placeholder:subtitle:changedValueBlock:): sets no title.
    NFBDistanceRow(double distanceInMeter, std::optional<std::string> placeholder,
                   std::optional<std::string> subtitle, ValueChangedBlock changedValueBlock);

    double distanceInMeter = 0;
    // Kept for the caller; nothing shows it.
    std::optional<std::string> placeholder;
    DistanceMode mode = DistanceMode::kmMeter(999, 100);
    // The unit style of the title (the wheel labels always use the medium style).
    pf::LengthFormatter::UnitStyle titleFormaterStyle = pf::LengthFormatter::UnitStyle::Medium;
    // When set, gives the title instead of the built-in formatting.
    std::function<std::string(double)> customFormatter;

    // "NFBDistanceCell".
    std::string nkfIdentifier() const override;

    // The title of the current distance: metres below 1000 (or always in mode meter), else
    // whole kilometres, or kilometres with a fraction when metres are left over.
    virtual std::optional<std::string> formatedStr() const;
    // The wheel texts of the current distance: [km, metres] in mode kmMeter, [metres] in mode
    // meter.
    virtual std::vector<std::string> distanceComponent() const;
    // distanceInMeter = the distance the wheel texts stand for (an unreadable text counts 0).
    virtual void setupDistance(const std::vector<std::string>& component);
    // The wheel columns for the current distance, made anew on every call. A wheel without
    // values still offers 0; a step below 1 steps by 1, and a wheel that would have more than
    // nfb::kMaxWheelEntries entries ends after that many, each with an error line
    // (nfb::wheelValues()).
    virtual std::vector<std::shared_ptr<NKPickerColumn>> pickerModel() const;

private:
    double distanceFromComponent(const std::vector<std::string>& component) const;
};
