/*
 * Splits a number of seconds into days, hours, minutes and seconds in two separate ways. string()
 * follows the object's style and allowed units: it splits the truncated magnitude from the largest
 * unit down, then either writes the digits itself or has ICU word and join the parts, with the
 * sign put back at the front. The static functions ignore those settings and floor the signed
 * value, so the two ways differ for negative durations. They also clamp input that is out of
 * range, where string() returns none.
 */
#include "platform/values/DurationFormatter.hpp"

#include <unicode/listformatter.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/rbnf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/values/FormatterIcu.hpp"

namespace pf {

namespace {

// Whole numbers up to this size are exact in a double, and casting them to 64 bits cannot
// overflow.
constexpr double kLimit = 9007199254740992.0;  // 2^53

struct UnitInfo {
    DurationFormatter::Unit flag;
    std::int64_t seconds;
    icu::MeasureUnit* (*create)(UErrorCode&);
};

// string() walks this table in order and hands the remainder on, so the largest unit must stay
// first. Part keeps pointers into it.
const std::array<UnitInfo, 4> kUnits = {{
    {DurationFormatter::Day, 86400, &icu::MeasureUnit::createDay},
    {DurationFormatter::Hour, 3600, &icu::MeasureUnit::createHour},
    {DurationFormatter::Minute, 60, &icu::MeasureUnit::createMinute},
    {DurationFormatter::Second, 1, &icu::MeasureUnit::createSecond},
}};

struct Part {
    const UnitInfo* unit;
    std::int64_t value;
};

// The duration the components are read from: NaN counts as 0 and durations beyond ±2^53 s
// as that bound, so that every count and product below fits 64 bits.
double clampedSeconds(double seconds) {
    // std::clamp would pass NaN through, and casting NaN to an integer is undefined.
    if (std::isnan(seconds)) {
        return 0;
    }
    return std::clamp(seconds, -kLimit, kLimit);
}

std::int64_t floorToInt(double x) {
    return static_cast<std::int64_t>(std::floor(x));
}

// A Measure takes ownership of its unit, so a new unit is created for each part.
icu::Measure makeMeasure(const Part& part, UErrorCode& status) {
    return icu::Measure(icu::Formattable(static_cast<int64_t>(part.value)), part.unit->create(status),
                        status);
}

std::optional<std::string> formatMeasures(const icu::Locale& locale, const std::vector<Part>& parts,
                                          UMeasureFormatWidth width) {
    UErrorCode status = U_ZERO_ERROR;
    icu::MeasureFormat format(locale, width, status);
    std::vector<icu::Measure> measures;
    for (const Part& part : parts) {
        measures.push_back(makeMeasure(part, status));
    }
    icu::UnicodeString out;
    icu::FieldPosition position(icu::FieldPosition::DONT_CARE);
    format.formatMeasures(measures.data(), static_cast<int32_t>(measures.size()), out, position, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return detail::toUtf8(out);
}

// Each unit on its own (with numbers in words for spell-out), then joined as a list of units.
std::optional<std::string> formatEachAndJoin(const icu::Locale& locale, const std::vector<Part>& parts,
                                             UMeasureFormatWidth width, bool spellOut,
                                             UListFormatterWidth join) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::MeasureFormat> format;
    if (spellOut) {
        // MeasureFormat adopts the number format, hence the bare new.
        format = std::make_unique<icu::MeasureFormat>(
            locale, width, new icu::RuleBasedNumberFormat(icu::URBNF_SPELLOUT, locale, status), status);
    } else {
        format = std::make_unique<icu::MeasureFormat>(locale, width, status);
    }
    std::vector<icu::UnicodeString> texts;
    for (const Part& part : parts) {
        icu::Measure measure = makeMeasure(part, status);
        icu::UnicodeString text;
        icu::FieldPosition position(icu::FieldPosition::DONT_CARE);
        // Passing one measure per call keeps ICU from joining them in the style of `width`, so
        // `join` can differ: short units with a narrow join give "1 hr 5 min".
        format->formatMeasures(&measure, 1, text, position, status);
        texts.push_back(text);
    }
    std::unique_ptr<icu::ListFormatter> list(
        icu::ListFormatter::createInstance(locale, ULISTFMT_TYPE_UNITS, join, status));
    icu::UnicodeString out;
    // `list` is null when its creation failed, so status is tested before it is used.
    if (U_SUCCESS(status)) {
        list->format(texts.data(), static_cast<int32_t>(texts.size()), out, status);
    }
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return detail::toUtf8(out);
}

}  // namespace

std::optional<std::string> DurationFormatter::string(double seconds) const {
    if (!std::isfinite(seconds) || std::fabs(seconds) > kLimit) {
        return std::nullopt;
    }
    std::vector<Part> all;
    auto remaining = static_cast<std::int64_t>(std::trunc(std::fabs(seconds)));
    for (const UnitInfo& unit : kUnits) {
        // A unit that is not allowed leaves its seconds to the smaller ones: 90000 s is 1 day and
        // 1 hour with Day | Hour, but 25 hours with Hour alone.
        if (m_units & unit.flag) {
            all.push_back({&unit, remaining / unit.seconds});
            remaining %= unit.seconds;
        }
    }
    if (all.empty()) {
        return std::nullopt;
    }
    bool negative = seconds < 0;
    icu::Locale locale = detail::localeFor(m_localeId);

    if (m_style == UnitsStyle::Positional) {
        // Leading zero units are dropped, but minutes and seconds always stay together.
        std::size_t keep = all.size() >= 2 ? 2 : 1;
        // With all four units, 65 s splits into 0, 0, 1, 5; keep is 2, so first stops at 2 and the
        // text is "1:05". The kept pair is whichever two allowed units come last: 300 s as Hour |
        // Minute gives "0:05".
        std::size_t first = 0;
        while (first < all.size() - keep && all[first].value == 0) {
            ++first;
        }
        std::string text;
        bool anyNonZero = false;
        for (std::size_t i = first; i < all.size(); ++i) {
            anyNonZero = anyNonZero || all[i].value != 0;
            std::string digits = std::to_string(all[i].value);
            if (i > first) {
                text += ':';
                if (digits.size() < 2) {
                    digits.insert(0, 1, '0');
                }
            }
            text += digits;
        }
        // A negative duration that truncates to zero, such as -0.5 s, gets no minus sign.
        return (negative && anyNonZero ? "-" : "") + text;
    }

    std::vector<Part> shown;
    for (const Part& part : all) {
        if (part.value != 0) {
            shown.push_back(part);
        }
    }
    if (shown.empty()) {
        // The last entry is the smallest allowed unit. Its zero stays unsigned even for a negative
        // duration.
        shown.push_back(all.back());
    } else if (negative) {
        shown.front().value = -shown.front().value;
    }

    switch (m_style) {
        case UnitsStyle::Full:
            return formatMeasures(locale, shown, UMEASFMT_WIDTH_WIDE);
        case UnitsStyle::Short:
            return formatMeasures(locale, shown, UMEASFMT_WIDTH_SHORT);
        case UnitsStyle::Abbreviated:
            return formatMeasures(locale, shown, UMEASFMT_WIDTH_NARROW);
        case UnitsStyle::Brief:
            return formatEachAndJoin(locale, shown, UMEASFMT_WIDTH_SHORT, false, ULISTFMT_WIDTH_NARROW);
        case UnitsStyle::SpellOut:
            return formatEachAndJoin(locale, shown, UMEASFMT_WIDTH_WIDE, true, ULISTFMT_WIDTH_WIDE);
        // Already returned above; the case keeps the switch complete.
        case UnitsStyle::Positional:
            break;
    }
    return std::nullopt;
}

std::int64_t DurationFormatter::hours(double seconds) {
    return floorToInt(clampedSeconds(seconds) / 60 / 60);
}

std::int64_t DurationFormatter::minutes(double seconds) {
    return floorToInt(clampedSeconds(seconds) / 60);
}

std::int64_t DurationFormatter::wholeSeconds(double seconds) {
    return floorToInt(clampedSeconds(seconds));
}

std::int64_t DurationFormatter::hourComponent(double seconds) {
    return hours(seconds) % 24;
}

// Subtracting floored counts brings negative durations back above zero: for -30 s both minutes and
// hours are -1, which gives -1 + 60 = 59.
std::int64_t DurationFormatter::minuteComponent(double seconds) {
    return minutes(seconds) - 60 * hours(seconds);
}

std::int64_t DurationFormatter::secondComponent(double seconds) {
    return wholeSeconds(seconds) - 60 * minutes(seconds);
}

std::string DurationFormatter::formattedInterval(double seconds) {
    std::string text;
    // Whole days drop out because the hour component wraps at 24: 90000 s has 25 hours, 25 % 24 =
    // 1, and the text is "01:00:00".
    for (std::int64_t component :
         {hourComponent(seconds), minuteComponent(seconds), secondComponent(seconds)}) {
        if (!text.empty()) {
            text += ':';
        }
        text += component >= 10 ? std::to_string(component) : "0" + std::to_string(component);
    }
    return text;
}

}  // namespace pf
