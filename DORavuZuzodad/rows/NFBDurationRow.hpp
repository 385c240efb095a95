// The form's duration row: a duration in seconds, titled by the current locale's duration
// formatter (days, hours, minutes, seconds) and picked on three wheels under the row (hours,
// then wrap-around minutes and seconds). Its cell (NFBDurationCell) writes every wheel change
// into `duration` and reports it, a double, through valueChangedBlock.
//
// The wheels count hours without splitting days off; the title, whose units include days,
// shows 24 hours or more with days. `title` holds the formatted duration once the cell has
// been set up. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DORavuZuzodad/form/NFBEditableRow.hpp"
#include "DORavuZuzodad/rows/DurationMode.hpp"
#include "DORavuZuzodad/rows/NKPickerColumn.hpp"
#include "platform/values/DurationFormatter.hpp"

class NFBDurationRow : public NFBEditableRow {
public:
    // 0 s, hourMinuteSecond(maxHours: 100), abbreviated title, no custom formatter.
    NFBDurationRow();
    // init(duration:placeholder:subtitle:changedValueBlock:): sets no title.
    NFBDurationRow(double duration, std::optional<std::string> placeholder,
                   std::optional<std::string> subtitle, ValueChangedBlock changedValueBlock);

    // The value, in seconds.
    double duration = 0;
    // Kept for the caller; nothing shows it.
    std::optional<std::string> placeholder;
    DurationMode mode = DurationMode::hourMinuteSecond(100);
    // The units style of the title when there is no custom formatter.
    pf::DurationFormatter::UnitsStyle titleFormaterStyle = pf::DurationFormatter::UnitsStyle::Abbreviated;
    // When set, gives the title instead of the duration formatter.
    std::function<std::string(double)> customFormatter;

    // "NFBDurationCell".
    std::string nkfIdentifier() const override;

    // The title of the current duration; none when the formatter gives none.
    virtual std::optional<std::string> formatedStr() const;
    // The wheel texts of the current duration: whole hours, minute part, second part. A
    // duration that is not finite or larger than nk::kMaxDuration has no whole counts: the
    // wheels start at 0, and one error line names the duration (said again only after the row
    // has held a usable duration).
    virtual std::vector<std::string> timeComponent() const;
    // duration = the duration the three wheel texts stand for (an unreadable text counts 0).
    virtual void setupDuration(const std::vector<std::string>& component);
    // The three wheel columns for the current duration, made anew on every call. A mode of no
    // hours still offers hour 0; a mode of more than nfb::kMaxWheelEntries hours offers the
    // first nfb::kMaxWheelEntries, with an error line (nfb::wheelValues()).
    virtual std::vector<std::shared_ptr<NKPickerColumn>> pickerModel() const;

private:
    double durationFromComponent(const std::vector<std::string>& component) const;
    // The duration the wheels stand on: the duration, or 0 when it has no whole counts.
    double wheelDuration() const;

    mutable bool m_saidUnusableDuration = false;
};
