#include "Merrow/storemodel/OVChatInputChoice.hpp"

const pf::RecordType& OVChatInputChoice::declaredType() {
    static const pf::RecordType type = [] {
        auto fields = baseFields();
        fields.push_back(pf::Field::boolean("sortOptionsAlphabetically"));
        fields.push_back(pf::Field::boolean("isListWithSearchField"));
        fields.push_back(pf::Field::boolean("isWithDynamicOptions"));
        fields.push_back(pf::Field::string("type"));
        fields.push_back(pf::Field::optionalString("placeholder"));
        fields.push_back(pf::Field::optionalString("placeholderId"));
        fields.push_back(pf::Field::list("options", "OVChatInputOption").deep());
        fields.push_back(pf::Field::optionalString("gdpr"));
        fields.push_back(pf::Field::boolean("deleted"));
        return pf::RecordType::declare<OVChatInputChoice>("OVChatInputChoice", std::move(fields));
    }();
    return type;
}
