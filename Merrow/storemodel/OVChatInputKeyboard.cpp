#include "Merrow/storemodel/OVChatInputKeyboard.hpp"

#include "Merrow/botmodel/MerrowObjectID.hpp"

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

void OVChatInputKeyboard::configureFor(const OVWMInput& input, std::string_view languageCode,
                                       std::string_view defaultLanguageCode, const OVWMBot& bot) {
    if (input.gdprId) {
        localizeChatInputGDPR(input.gdprId, languageCode, defaultLanguageCode, bot);
    }
    if (input.placeholderId) {
        localizePlaceholderId(input.placeholderId, languageCode, defaultLanguageCode, bot);
    }
    setType(input.type.value_or(""));
    setUsePrediction(input.usePrediction.value_or(false));
}

OVChatInputKeyboardType OVChatInputKeyboard::keyboardType() const {
    return OVChatInputKeyboardType::inputKeyboard(type(), usePrediction());
}

std::shared_ptr<OVChatInputKeyboard> OVChatInputKeyboard::toChatInput(
    const OVChatInputKeyboardType& keyboardType) {
    auto record = std::make_shared<OVChatInputKeyboard>();
    record->setId(ov::MerrowObjectID());
    record->setType(std::string(keyboardType.rawValue()));
    record->setUsePrediction(keyboardType.prediction());
    return record;
}
