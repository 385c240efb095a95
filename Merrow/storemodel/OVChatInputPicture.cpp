#include "Merrow/storemodel/OVChatInputPicture.hpp"

#include "Merrow/storemodel/InputParams.hpp"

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

void OVChatInputPicture::configureFor(const OVWMInput& input, std::string_view languageCode,
                                      std::string_view defaultLanguageCode, const OVWMBot& bot) {
    if (input.gdprId) {
        localizeChatInputGDPR(input.gdprId, languageCode, defaultLanguageCode, bot);
    }
    if (input.placeholderId) {
        localizePlaceholderId(input.placeholderId, languageCode, defaultLanguageCode, bot);
    }
    setCanSkip(input.canSkip.value_or(false));
    setIsFront(ov::boolParam(ov::inputParams(input.params), "isFront").value_or(false));
}
