/*
 * Translates between a duration in seconds, its title and the texts of the hour, minute and second
 * wheels. timeComponent() splits the duration for pickerModel() to preselect entries, and
 * setupDuration() adds the selected texts up again. The wheels go through wheelDuration(), which
 * replaces values that cannot be split into whole counts, while the title formats the stored
 * duration itself. Components are in the order hours, minutes, seconds throughout.
 */
#include "DORavuZuzodad/rows/NFBDurationRow.hpp"

#include <charconv>
#include <cmath>
#include <utility>

#include "DORavuZuzodad/rows/NFBPickerCellNibs.hpp"
#include "DORavuZuzodad/rows/SuiteUntil.hpp"
#include "NKExtensions/core/NumberHelpers.hpp"
#include "platform/runtime/DebugAssert.hpp"
#include "platform/values/TextNumbers.hpp"

namespace {

using UnitsStyle = pf::DurationFormatter::UnitsStyle;

constexpr pf::CGFloat kColumnWidth = 95;

// The text as a plain decimal integer; 0 when it is not one.
std::int64_t readInteger(const std::string& text) {
    std::int64_t value = 0;
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text has to be consumed: "5x", " 5", an empty text and a number too large for 64
    // bits all give 0.
    return ec == std::errc() && ptr == end ? value : 0;
}

// The unit word that the duration formatter writes beside `text` units of `unit` (whose
// length is `seconds` seconds): the formatted count with every occurrence of the count and
// every blank removed ("hours" for 5 hours, "hour" for 1, in English).
std::string durationRowUnitLabel(const std::string& text, pf::DurationFormatter::Unit unit, double seconds,
                                 UnitsStyle style) {
    pf::DurationFormatter formatter;
    formatter.setAllowedUnits(unit);
    formatter.setUnitsStyle(style);
    // For "5" with hours this formats 5 * 3600 = 18000 s, in English "5 hours"; taking out "5" and
    // the blank leaves "hours".
    std::string label = formatter.string(static_cast<double>(readInteger(text)) * seconds).value_or("");
    // An empty text would be found at every position and erasing it would remove nothing, so the
    // loop would not end.
    if (!text.empty()) {
        // The search resumes at the same position because the erased text has closed up there;
        // each pass shortens the label, so the loop ends.
        for (auto at = label.find(text); at != std::string::npos; at = label.find(text, at)) {
            label.erase(at, text.size());
        }
    }
    std::erase(label, ' ');
    return label;
}

NKPickerColumn::LabelClosure labelClosure(pf::DurationFormatter::Unit unit, double seconds,
                                          UnitsStyle style) {
    // Captures by value, so the closure stays valid after this function returns.
    return [unit, seconds, style](const NKPickerColumn::Item& item) -> std::optional<std::string> {
        if (!item || !item->title) {
            return std::nullopt;
        }
        return durationRowUnitLabel(*item->title, unit, seconds, style);
    };
}

}  // namespace

NFBDurationRow::NFBDurationRow() {
    nfb::registerPickerCellNibs();
}

NFBDurationRow::NFBDurationRow(double seconds, std::optional<std::string> rowPlaceholder,
                               std::optional<std::string> rowSubtitle, ValueChangedBlock changedValueBlock)
    : NFBDurationRow() {
    duration = seconds;
    subtitle = std::move(rowSubtitle);
    placeholder = std::move(rowPlaceholder);
    valueChangedBlock = std::move(changedValueBlock);
}

std::string NFBDurationRow::nkfIdentifier() const {
    return nfb::kNFBDurationCellNibName;
}

std::optional<std::string> NFBDurationRow::formatedStr() const {
    if (customFormatter) {
        return customFormatter(duration);
    }
    pf::DurationFormatter formatter;
    formatter.setAllowedUnits(pf::DurationFormatter::Day | pf::DurationFormatter::Hour |
                              pf::DurationFormatter::Minute | pf::DurationFormatter::Second);
    formatter.setUnitsStyle(titleFormaterStyle);
    return formatter.string(duration);
}

std::vector<std::string> NFBDurationRow::timeComponent() const {
    const double shown = wheelDuration();
    // 3725 s gives {"1", "2", "5"}, and 90000 s gives {"25", "0", "0"}. The texts are plain digits
    // without grouping, as readInteger() requires.
    return {std::to_string(nk::hours(shown)), std::to_string(nk::minuteComponent(shown)),
            std::to_string(nk::secondComponent(shown))};
}

double NFBDurationRow::wheelDuration() const {
    // The limit itself is still usable. A usable duration clears the flag, so a later unusable one
    // is reported again.
    if (std::isfinite(duration) && std::abs(duration) <= nk::kMaxDuration) {
        m_saidUnusableDuration = false;
        return duration;
    }
    // exchange() returns the old flag while setting it: the first unusable call sees false and
    // reports, repeated ones see true and stay silent.
    if (!std::exchange(m_saidUnusableDuration, true)) {
        pf::debugAssertionFailure("NFBDurationRow: the duration " + pf::text::shortestDouble(duration) +
                                  " s is not finite or too large for whole counts; the wheels start at 0");
    }
    // Only the wheels see this 0; `duration` keeps its value until setupDuration() replaces it.
    return 0;
}

void NFBDurationRow::setupDuration(const std::vector<std::string>& component) {
    duration = durationFromComponent(component);
}

double NFBDurationRow::durationFromComponent(const std::vector<std::string>& component) const {
    const auto at = [&](std::size_t i) {
        return i < component.size() ? static_cast<double>(readInteger(component[i])) : 0.0;
    };
    // {"1", "2", "5"} gives 5 + 120 + 3600 = 3725 s. The parts are whole numbers, so a fraction of
    // a second in the old duration is lost once the wheels are read back.
    return at(2) + 60 * at(1) + 3600 * at(0);
}

std::vector<std::shared_ptr<NKPickerColumn>> NFBDurationRow::pickerModel() const {
    const auto current = timeComponent();
    // With a step of 1 the values are 0 to count − 1, the rows numberItems() makes.
    const auto hourCount = static_cast<std::int64_t>(
        nfb::wheelValues(mode.maxHours(), 1, "NFBDurationRow: the hours wheel").size());
    // The order must match timeComponent() and durationFromComponent(). The seconds per unit
    // (3600, 60, 1) let each label closure turn its count into a duration to format.
    return {
        std::make_shared<NKPickerColumn>(labelClosure(pf::DurationFormatter::Hour, 3600, UnitsStyle::Full),
                                         kColumnWidth, NKPickerColumn::numberItems(hourCount), current[0],
                                         false),
        std::make_shared<NKPickerColumn>(labelClosure(pf::DurationFormatter::Minute, 60, UnitsStyle::Short),
                                         kColumnWidth, NKPickerColumn::numberItems(60), current[1], true),
        std::make_shared<NKPickerColumn>(
            labelClosure(pf::DurationFormatter::Second, 1, UnitsStyle::Abbreviated), kColumnWidth,
            NKPickerColumn::numberItems(60), current[2], true),
    };
}
