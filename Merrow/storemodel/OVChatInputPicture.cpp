#include "Merrow/storemodel/OVChatInputPicture.hpp"

const pf::RecordType& OVChatInputPicture::declaredType() {
    static const pf::RecordType type = [] {
        auto fields = baseFields();
        fields.push_back(pf::Field::boolean("canSkip"));
        fields.push_back(pf::Field::optionalString("placeholder"));
        fields.push_back(pf::Field::optionalString("placeholderId"));
        fields.push_back(pf::Field::int64("maxPictureWidth", kDefaultMaxPictureWidth));
        fields.push_back(pf::Field::boolean("isFront"));
        fields.push_back(pf::Field::optionalString("gdpr"));
        fields.push_back(pf::Field::boolean("deleted"));
        return pf::RecordType::declare<OVChatInputPicture>("OVChatInputPicture", std::move(fields));
    }();
    return type;
}
