/*
 * Translates between a distance in metres, its title and the texts of the picker wheels.
 * distanceComponent() splits the distance into texts, pickerModel() uses them to preselect
 * entries, and setupDistance() turns the selected texts back into metres. The mode decides whether
 * there are one or two components, and splitting, wheels and reading back must agree on that.
 * Writing and reading both use the decimal formatter, so a grouped text such as "1,000" survives
 * the round trip.
 */
#include "DORavuZuzodad/rows/NFBDistanceRow.hpp"

#include "DORavuZuzodad/rows/DistanceHelpers.hpp"
#include "DORavuZuzodad/rows/NFBPickerCellNibs.hpp"
#include "DORavuZuzodad/rows/SuiteUntil.hpp"
#include "platform/values/NumberFormatter.hpp"

namespace {

using UnitStyle = pf::LengthFormatter::UnitStyle;

constexpr pf::CGFloat kKmMeterColumnWidth = 100;
constexpr pf::CGFloat kMeterColumnWidth = 150;

pf::NumberFormatter decimalFormatter(bool allowsFloat) {
    pf::NumberFormatter formatter(pf::NumberFormatter::Style::Decimal);
    formatter.setAllowsFloats(allowsFloat);
    return formatter;
}

// The value in the current locale's decimal style; `allowsFloat` only changes reading.
std::string formated(double value, bool allowsFloat = false) {
    return decimalFormatter(allowsFloat).string(value).value_or("");
}

std::string kmUnit(double value, UnitStyle style = UnitStyle::Medium) {
    return pf::LengthFormatter().unitString(value, pf::LengthFormatter::Unit::Kilometer, style);
}

std::string meterUnit(double value, UnitStyle style = UnitStyle::Medium) {
    return pf::LengthFormatter().unitString(value, pf::LengthFormatter::Unit::Meter, style);
}

// A whole number as the decimal formatter writes it, 0 for anything else.
double toValue(const std::string& text) {
    // Reading uses the same style as decimalFormatter(), because the texts that come in here were
    // written by it.
    pf::NumberFormatter formatter(pf::NumberFormatter::Style::Decimal);
    formatter.setAllowsFloats(false);
    return formatter.number(text).value_or(0);
}

// The entries of a numeric wheel: id and title both the decimal text of the number.
NKPickerColumn::Items entries(const std::vector<std::int64_t>& numbers) {
    // One formatter for the whole wheel: it writes every entry as formated() does.
    const auto formatter = decimalFormatter(false);
    NKPickerColumn::Items items;
    items.reserve(numbers.size());
    for (auto n : numbers) {
        auto text = formatter.string(static_cast<double>(n)).value_or("");
        // The text doubles as the id because the preselected component is such a text too; an
        // entry written in another format would not match it.
        items.push_back(std::make_shared<NFBSimpleObject>(text, text));
    }
    return items;
}

// The fixed label of a wheel: the unit of the entry under the selection, medium style.
NKPickerColumn::LabelClosure unitLabel(std::string (*unit)(double, UnitStyle)) {
    // The title is parsed back into its number because the unit's wording may depend on the count.
    // `unit` is captured by value, so the closure can outlive this call.
    return [unit](const NKPickerColumn::Item& item) -> std::optional<std::string> {
        if (!item || !item->title) {
            return std::nullopt;
        }
        return unit(toValue(*item->title), UnitStyle::Medium);
    };
}

}  // namespace

NFBDistanceRow::NFBDistanceRow() {
    nfb::registerPickerCellNibs();
}

NFBDistanceRow::NFBDistanceRow(double distance, std::optional<std::string> rowPlaceholder,
                               std::optional<std::string> rowSubtitle, ValueChangedBlock changedValueBlock)
    : NFBDistanceRow() {
    distanceInMeter = distance;
    subtitle = std::move(rowSubtitle);
    placeholder = std::move(rowPlaceholder);
    valueChangedBlock = std::move(changedValueBlock);
}

std::string NFBDistanceRow::nkfIdentifier() const {
    return nfb::kNFBDistanceCellNibName;
}

std::optional<std::string> NFBDistanceRow::formatedStr() const {
    const double d = distanceInMeter;
    // A custom formatter takes precedence over the mode and the unit style, and gets the distance
    // in metres.
    if (customFormatter) {
        return customFormatter(d);
    }
    // In mode kmMeter 999 m stays in metres while 1000 m goes on to the kilometre cases; in mode
    // meter 2000 m is still written in metres.
    if (mode.kind() == DistanceMode::Kind::meter || d < 1000) {
        return formated(d) + " " + meterUnit(d, titleFormaterStyle);
    }
    // Whole kilometres: 2000 m has no metres left over and gives 2 with the kilometre unit.
    if (nfb::meterComponent(d) == 0) {
        const double k = nfb::km(d);
        return formated(k) + " " + kmUnit(k, titleFormaterStyle);
    }
    // Metres left over become a fraction: 1500 / 1000 gives 1.5 with the kilometre unit.
    const double x = d / 1000;
    return formated(x, true) + " " + kmUnit(x, titleFormaterStyle);
}

std::vector<std::string> NFBDistanceRow::distanceComponent() const {
    // One text in mode meter, two otherwise. pickerModel() indexes the result without checking its
    // size, so an override has to keep these counts.
    if (mode.kind() == DistanceMode::Kind::meter) {
        return {formated(distanceInMeter)};
    }
    return {formated(nfb::km(distanceInMeter)), formated(nfb::meterComponent(distanceInMeter))};
}

void NFBDistanceRow::setupDistance(const std::vector<std::string>& component) {
    distanceInMeter = distanceFromComponent(component);
}

double NFBDistanceRow::distanceFromComponent(const std::vector<std::string>& component) const {
    // A component that is absent counts as 0, so a short or empty vector is allowed.
    const auto at = [&](std::size_t i) { return i < component.size() ? toValue(component[i]) : 0.0; };
    if (mode.kind() == DistanceMode::Kind::meter) {
        return at(0);
    }
    // Kilometres come first: {"12", "300"} gives 12 * 1000 + 300 = 12300 m.
    return at(0) * 1000 + at(1);
}

std::vector<std::shared_ptr<NKPickerColumn>> NFBDistanceRow::pickerModel() const {
    const auto current = distanceComponent();
    if (mode.kind() == DistanceMode::Kind::meter) {
        return {std::make_shared<NKPickerColumn>(
            unitLabel(meterUnit), kMeterColumnWidth,
            entries(nfb::wheelValues(mode.max(), mode.stepMeter(), "NFBDistanceRow: the metre wheel")),
            current[0], false)};
    }
    // The kilometre wheel steps by 1 whatever the mode's step, which applies to the metre wheel
    // alone.
    auto kilometres = nfb::wheelValues(mode.max(), 1, "NFBDistanceRow: the kilometre wheel");
    auto metres = nfb::wheelValues(1000, mode.stepMeter(), "NFBDistanceRow: the metre wheel");
    return {
        std::make_shared<NKPickerColumn>(unitLabel(kmUnit), kKmMeterColumnWidth, entries(kilometres),
                                         current[0], false),
        std::make_shared<NKPickerColumn>(unitLabel(meterUnit), kKmMeterColumnWidth, entries(metres),
                                         current[1], true),
    };
}
