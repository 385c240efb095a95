// ICU plumbing shared by the date, calendar and number formatters of this folder (not a public
// interface of pf_values): UTF-8 conversion, locale and time-zone look-up, and the supported
// date range.
//
// Locale and zone ids that are empty stand for the current ones (pf::Locale::current(),
// pf::TimeZone::current()), which belong to the main thread; with explicit ids the functions
// may be called from any thread.
#pragma once

#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/values/Date.hpp"

namespace pf::detail {

icu::UnicodeString toUnicode(std::string_view utf8);
std::string toUtf8(const icu::UnicodeString& text);

// The ICU locale of `localeId` ("en_US", "fr"), or of the current locale when it is empty.
// The calendar is always Gregorian, whatever the locale's own default calendar.
icu::Locale localeFor(const std::string& localeId);
// The id of the current locale ("en_US"), from the environment.
std::string currentLocaleId();

// The time zone named `zoneId` ("UTC", "Europe/Paris"), or the current zone when it is empty.
// An id that ICU does not know (a TZ variable or /etc/timezone naming none, a host's id) gives
// UTC, said once per id on a warning line.
std::unique_ptr<icu::TimeZone> timeZoneFor(const std::string& zoneId);
std::string currentTimeZoneId();

// Dates beyond ±100 000 000 days from 1970 are out of the calendar's range. `clampedMillis`
// gives the date as ICU milliseconds, moved to the nearest end of that range; NaN is a
// programming error.
inline constexpr double kMaxSupportedSeconds = 8.64e12;
double clampedMillis(Date date);
bool isSupported(double seconds);

}  // namespace pf::detail
