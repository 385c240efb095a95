// The date input record: whether past and future dates may be chosen, and how many days
// from today the first shown date lies. Fields after the shared ones: `type` ("date" or
// "birthdate"), `placeholder`, `placeholderId`, `allowPastDates`, `allowFutureDates`,
// `startDateOffsetInDays`, `gdpr`, `deleted`. `minDate`, `maxDate` and `currentDate` are
// computed, never stored. Main thread.
#pragma once

#include "Merrow/storemodel/OVChatInputKind.hpp"

class OVChatInputDate : public OVChatInputKind<OVChatInputDate>,
                        public OVChatInputStoredPlaceholder<OVChatInputDate> {
public:
    enum Field : std::size_t {
        kId,
        kContextKey,
        kUpdatedAt,
        kType,
        kPlaceholder,
        kPlaceholderId,
        kAllowPastDates,
        kAllowFutureDates,
        kStartDateOffsetInDays,
        kGdpr,
        kDeleted
    };

    static const pf::RecordType& declaredType();
    using OVChatInputKind::OVChatInputKind;

    std::string type() const { return stringField(kType); }
    void setType(std::string v) { setStringField(kType, std::move(v)); }
    bool allowPastDates() const { return boolField(kAllowPastDates); }
    void setAllowPastDates(bool v) { setBoolField(kAllowPastDates, v); }
    bool allowFutureDates() const { return boolField(kAllowFutureDates); }
    void setAllowFutureDates(bool v) { setBoolField(kAllowFutureDates, v); }
    std::int64_t startDateOffsetInDays() const { return int64Field(kStartDateOffsetInDays); }
    void setStartDateOffsetInDays(std::int64_t v) { setInt64Field(kStartDateOffsetInDays, v); }

    void configureFor(const OVWMInput& input, std::string_view languageCode,
                      std::string_view defaultLanguageCode, const OVWMBot& bot) override;

    // Worked out from the clock on every read: none when past (future) dates are allowed, else
    // the current moment; the first shown date is the current moment moved by
    // `startDateOffsetInDays` calendar days, at the same time of day.
    std::optional<pf::Date> minDate() const;
    std::optional<pf::Date> maxDate() const;
    pf::Date currentDate() const;
};
