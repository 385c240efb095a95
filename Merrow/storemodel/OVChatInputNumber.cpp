#include "Merrow/storemodel/OVChatInputNumber.hpp"

const pf::RecordType& OVChatInputNumber::declaredType() {
    static const pf::RecordType type = [] {
        auto fields = baseFields();
        fields.push_back(pf::Field::string("type"));
        fields.push_back(pf::Field::optionalString("placeholder"));
        fields.push_back(pf::Field::optionalString("placeholderId"));
        fields.push_back(pf::Field::int64("min"));
        fields.push_back(pf::Field::int64("max"));
        fields.push_back(pf::Field::int64("step"));
        fields.push_back(pf::Field::optionalString("unit"));
        fields.push_back(pf::Field::boolean("showSeconds"));
        fields.push_back(pf::Field::boolean("useKeyboard"));
        fields.push_back(pf::Field::optionalString("gdpr"));
        fields.push_back(pf::Field::boolean("deleted"));
        return pf::RecordType::declare<OVChatInputNumber>("OVChatInputNumber", std::move(fields));
    }();
    return type;
}
