#include "Merrow/storemodel/OVChatInputDate.hpp"

const pf::RecordType& OVChatInputDate::declaredType() {
    static const pf::RecordType type = [] {
        auto fields = baseFields();
        fields.push_back(pf::Field::string("type"));
        fields.push_back(pf::Field::optionalString("placeholder"));
        fields.push_back(pf::Field::optionalString("placeholderId"));
        fields.push_back(pf::Field::boolean("allowPastDates"));
        fields.push_back(pf::Field::boolean("allowFutureDates"));
        fields.push_back(pf::Field::int64("startDateOffsetInDays"));
        fields.push_back(pf::Field::optionalString("gdpr"));
        fields.push_back(pf::Field::boolean("deleted"));
        return pf::RecordType::declare<OVChatInputDate>("OVChatInputDate", std::move(fields),
                                                        {"minDate", "maxDate", "currentDate"});
    }();
    return type;
}
