#include "Merrow/storemodel/OVChatInputCustomController.hpp"

const pf::RecordType& OVChatInputCustomController::declaredType() {
    static const pf::RecordType type = [] {
        auto fields = baseFields();
        fields.push_back(pf::Field::boolean("canSkip"));
        fields.push_back(pf::Field::string("controllerId"));
        fields.push_back(pf::Field::boolean("autoDisplay"));
        fields.push_back(pf::Field::real("displayAfter"));
        fields.push_back(pf::Field::list("options", "OVChatInputOption").deep());
        fields.push_back(pf::Field::optionalString("gdpr"));
        fields.push_back(pf::Field::boolean("deleted"));
        return pf::RecordType::declare<OVChatInputCustomController>("OVChatInputCustomController",
                                                                    std::move(fields));
    }();
    return type;
}
