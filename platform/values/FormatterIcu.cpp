#include "platform/values/FormatterIcu.hpp"

#include <algorithm>
#include <cmath>

#include "platform/runtime/Error.hpp"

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
    return icu::Locale::getDefault().getName();
}

icu::Locale localeFor(const std::string& localeId) {
    icu::Locale locale = localeId.empty() ? icu::Locale::getDefault() : icu::Locale(localeId.c_str());
    UErrorCode status = U_ZERO_ERROR;
    locale.setKeywordValue("calendar", "gregorian", status);
    return locale;
}

std::string currentTimeZoneId() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    zone->getID(id);
    return toUtf8(id);
}

std::unique_ptr<icu::TimeZone> timeZoneFor(const std::string& zoneId) {
    if (zoneId.empty()) {
        return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
    }
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(toUnicode(zoneId)));
    if (!zone || *zone == icu::TimeZone::getUnknown()) {
        fatal("unknown time zone id: " + zoneId);
    }
    return zone;
}

double clampedMillis(Date date) {
    double seconds = date.timeIntervalSince1970();
    if (std::isnan(seconds)) {
        fatal("a date that is NaN cannot be used in calendar arithmetic or formatting");
    }
    return std::clamp(seconds, -kMaxSupportedSeconds, kMaxSupportedSeconds) * 1000.0;
}

bool isSupported(double seconds) {
    return std::isfinite(seconds) && seconds >= -kMaxSupportedSeconds && seconds <= kMaxSupportedSeconds;
}

}  // namespace pf::detail
