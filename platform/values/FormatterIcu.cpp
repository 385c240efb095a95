/*
 * Connects the formatters to ICU: converts text between UTF-8 and ICU strings, resolves locale and
 * zone ids, and turns a Date into milliseconds within the supported range. The one lasting record
 * is the set of unknown zone ids, fetched from the current service context and guarded by its
 * mutex. An unknown zone falls back to UTC, while a NaN date is fatal.
 */
#include "platform/values/FormatterIcu.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

#include "platform/runtime/Error.hpp"
#include "platform/runtime/Excerpt.hpp"
#include "platform/runtime/Locale.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/runtime/TimeZone.hpp"
#include "platform/runtime/Trace.hpp"

namespace pf::detail {

icu::UnicodeString toUnicode(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string currentLocaleId() {
    return pf::Locale::current().identifier();
}

icu::Locale localeFor(const std::string& localeId) {
    icu::Locale locale(localeId.empty() ? currentLocaleId().c_str() : localeId.c_str());
    UErrorCode status = U_ZERO_ERROR;
    // Overrides the calendar that the id or its region implies, such as the Buddhist one for
    // Thailand.
    locale.setKeywordValue("calendar", "gregorian", status);
    return locale;
}

std::string currentTimeZoneId() {
    return pf::TimeZone::current().identifier();
}

namespace {

// The unknown zone ids already said, so that each is said once.
struct UnknownZones {
    std::mutex mutex;
    std::set<std::string, std::less<>> said;
};

}  // namespace

std::unique_ptr<icu::TimeZone> timeZoneFor(const std::string& zoneId) {
    const std::string id = zoneId.empty() ? currentTimeZoneId() : zoneId;
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(toUnicode(id)));
    // ICU answers an id it does not know with its unknown zone, not with null, hence the
    // comparison.
    if (zone && *zone != icu::TimeZone::getUnknown()) {
        return zone;
    }
    auto unknown = ServiceContext::current().get<UnknownZones>();
    bool first = false;
    {
        std::lock_guard lock(unknown->mutex);
        // `second` is true when the id was not in the set yet. The lock ends before the warning is
        // written.
        first = unknown->said.insert(id).second;
    }
    if (first) {
        trace("The time zone " + quotedExcerpt(id) + " is unknown; dates are read and written in UTC",
              LogLevel::Warning);
    }
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(toUnicode("UTC")));
}

double clampedMillis(Date date) {
    double seconds = date.timeIntervalSince1970();
    // Tested first because std::clamp would pass NaN through; infinities simply move to the ends
    // of the range.
    if (std::isnan(seconds)) {
        fatal("a date that is NaN cannot be used in calendar arithmetic or formatting");
    }
    // The largest result is 8.64e12 * 1000 = 8.64e15, below 2^53, so whole milliseconds can still
    // be told apart.
    return std::clamp(seconds, -kMaxSupportedSeconds, kMaxSupportedSeconds) * 1000.0;
}

bool isSupported(double seconds) {
    return std::isfinite(seconds) && seconds >= -kMaxSupportedSeconds && seconds <= kMaxSupportedSeconds;
}

}  // namespace pf::detail
