// The default date formatters of the chat's date answers: one factory per kind of answer
// (time of day, day, day and time), and the matching one-shot formatting of a date. Each call
// makes a new formatter in the user's current locale, calendar and time zone; none is cached.
// Stateless; any thread.
#pragma once

#include <string>

#include "platform/values/Date.hpp"
#include "platform/values/DateFormatter.hpp"

namespace ov {

// NSDateFormatter.defaultTimeFormatter(): no date, short time ("3:07 PM").
pf::DateFormatter defaultTimeFormatter();
// NSDateFormatter.defaultDateFormatter(): full date, no time ("Tuesday, March 3, 2026").
pf::DateFormatter defaultDateFormatter();
// NSDateFormatter.defaultDateAndTimeFormatter(): medium date, short time.
pf::DateFormatter defaultDateAndTimeFormatter();

// Date.formatDefaultTime(), formatDefaultDate(), formatDefaultDateAndTime(): the date through a
// new formatter of the matching factory.
std::string formatDefaultTime(pf::Date date);
std::string formatDefaultDate(pf::Date date);
std::string formatDefaultDateAndTime(pf::Date date);

}  // namespace ov
