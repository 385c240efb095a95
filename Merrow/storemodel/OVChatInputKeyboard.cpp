#include "Merrow/storemodel/OVChatInputKeyboard.hpp"

const pf::RecordType& OVChatInputKeyboard::declaredType() {
    static const pf::RecordType type = [] {
        auto fields = baseFields();
        fields.push_back(pf::Field::string("type"));
        fields.push_back(pf::Field::boolean("usePrediction"));
        fields.push_back(pf::Field::optionalString("placeholder"));
        fields.push_back(pf::Field::optionalString("placeholderId"));
        fields.push_back(pf::Field::optionalString("gdpr"));
        fields.push_back(pf::Field::boolean("deleted"));
        return pf::RecordType::declare<OVChatInputKeyboard>("OVChatInputKeyboard", std::move(fields));
    }();
    return type;
}
