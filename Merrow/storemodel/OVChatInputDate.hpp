// The date input record: whether past and future dates may be chosen, and how many days
// from today the first shown date lies. Fields after the shared ones: `type` ("date" or
// "birthdate"), `placeholder`, `placeholderId`, `allowPastDates`, `allowFutureDates`,
// `startDateOffsetInDays`, `gdpr`, `deleted`. `minDate`, `maxDate` and `currentDate` are
// computed, never stored. Main thread.
#pragma once

#include "Merrow/storemodel/OVChatInput.hpp"

class OVChatInputDate : public OVChatInput {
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
    OVChatInputDate() : OVChatInput(declaredType()) {}
    explicit OVChatInputDate(pf::RecordHandle handle) : OVChatInput(std::move(handle)) {}

    std::string type() const { return stringField(kType); }
    void setType(std::string v) { setStringField(kType, std::move(v)); }
    std::optional<std::string> placeholder() const { return optionalStringField(kPlaceholder); }
    void setPlaceholder(std::optional<std::string> v) { setOptionalStringField(kPlaceholder, std::move(v)); }
    std::optional<std::string> placeholderId() const { return optionalStringField(kPlaceholderId); }
    void setPlaceholderId(std::optional<std::string> v) {
        setOptionalStringField(kPlaceholderId, std::move(v));
    }
    bool allowPastDates() const { return boolField(kAllowPastDates); }
    void setAllowPastDates(bool v) { setBoolField(kAllowPastDates, v); }
    bool allowFutureDates() const { return boolField(kAllowFutureDates); }
    void setAllowFutureDates(bool v) { setBoolField(kAllowFutureDates, v); }
    std::int64_t startDateOffsetInDays() const { return int64Field(kStartDateOffsetInDays); }
    void setStartDateOffsetInDays(std::int64_t v) { setInt64Field(kStartDateOffsetInDays, v); }
    std::optional<std::string> gdpr() const { return optionalStringField(kGdpr); }
    void setGdpr(std::optional<std::string> v) { setOptionalStringField(kGdpr, std::move(v)); }
    bool deleted() const { return boolField(kDeleted); }
    void setDeleted(bool v) { setBoolField(kDeleted, v); }
};
