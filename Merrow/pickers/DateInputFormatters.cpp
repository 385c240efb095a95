/*
 * Turns pairs of date and time styles into formatters, and formats a date by building the matching
 * formatter, using it once and dropping it. The string functions go through the factories, so a
 * style changed there changes both.
 */
#include "Merrow/pickers/DateInputFormatters.hpp"

namespace ov {

using Style = pf::DateFormatter::Style;

pf::DateFormatter defaultTimeFormatter() {
    return pf::DateFormatter(Style::None, Style::Short);
}

pf::DateFormatter defaultDateFormatter() {
    return pf::DateFormatter(Style::Full, Style::None);
}

pf::DateFormatter defaultDateAndTimeFormatter() {
    return pf::DateFormatter(Style::Medium, Style::Short);
}

std::string formatDefaultTime(pf::Date date) {
    return defaultTimeFormatter().string(date);
}

std::string formatDefaultDate(pf::Date date) {
    return defaultDateFormatter().string(date);
}

std::string formatDefaultDateAndTime(pf::Date date) {
    return defaultDateAndTimeFormatter().string(date);
}

}  // namespace ov
