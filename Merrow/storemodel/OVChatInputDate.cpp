/*
 * Stores a question for a date and derives the picker's limits and first shown date from it.
 * configureFor() saves only the two permissions and a day offset; minDate(), maxDate() and
 * currentDate() apply these to the clock at each call, so a record read days later gives limits
 * for that later day.
 */
#include "Merrow/storemodel/OVChatInputDate.hpp"

#include "Merrow/botmodel/InputParams.hpp"
#include "platform/values/Calendar.hpp"

const pf::RecordType& OVChatInputDate::declaredType() {
    // The three names in the last list are the computed properties, passed as ignored so that they
    // take no place among the stored fields.
    static const pf::RecordType& type =
        declareKind("OVChatInputDate",
                    {pf::Field::string("type"), pf::Field::optionalString("placeholder"),
                     pf::Field::optionalString("placeholderId"), pf::Field::boolean("allowPastDates"),
                     pf::Field::boolean("allowFutureDates"), pf::Field::int64("startDateOffsetInDays")},
                    {"minDate", "maxDate", "currentDate"});
    return type;
}

void OVChatInputDate::configureFor(const OVWMInput& input, std::string_view languageCode,
                                   std::string_view defaultLanguageCode, const OVWMBot& bot) {
    localizeSharedFields(input, languageCode, defaultLanguageCode, bot);
    setType(input.type.value_or(""));
    const pf::Object params = ov::inputParams(input.params);
    // Both permissions default to false, and then minDate() and maxDate() each return the current
    // moment, from separate clock readings.
    setAllowPastDates(ov::boolParam(params, "allowPastDates").value_or(false));
    setAllowFutureDates(ov::boolParam(params, "allowFutureDates").value_or(false));
    setStartDateOffsetInDays(ov::integerParam(params, "startDateOffsetInDays").value_or(0));
}

std::optional<pf::Date> OVChatInputDate::minDate() const {
    return allowPastDates() ? std::nullopt : std::optional<pf::Date>(pf::Date::now());
}

std::optional<pf::Date> OVChatInputDate::maxDate() const {
    return allowFutureDates() ? std::nullopt : std::optional<pf::Date>(pf::Date::now());
}

pf::Date OVChatInputDate::currentDate() const {
    // The clock is read once, so the shifted date and the fallback start from the same moment.
    const pf::Date now = pf::Date::now();
    // An offset beyond the calendar's range cannot be shown; the picker then starts today.
    return pf::Calendar::current().addingDays(now, startDateOffsetInDays()).value_or(now);
}
