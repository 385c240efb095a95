/*
 * Stores a question answered by typing, and converts between that record and the keyboard type.
 * configureFor() fills the record from a bot input and keeps its type word unchecked;
 * keyboardType() interprets the word on each read. toChatInput() goes the other way, from a
 * keyboard type to a new record.
 */
#include "Merrow/storemodel/OVChatInputKeyboard.hpp"

#include "Merrow/storemodel/RecordDefaults.hpp"

const pf::RecordType& OVChatInputKeyboard::declaredType() {
    static const pf::RecordType& type =
        declareKind("OVChatInputKeyboard",
                    {pf::Field::string("type"), pf::Field::boolean("usePrediction"),
                     pf::Field::optionalString("placeholder"), pf::Field::optionalString("placeholderId")});
    return type;
}

void OVChatInputKeyboard::configureFor(const OVWMInput& input, std::string_view languageCode,
                                       std::string_view defaultLanguageCode, const OVWMBot& bot) {
    localizeSharedFields(input, languageCode, defaultLanguageCode, bot);
    setType(input.type.value_or(""));
    setUsePrediction(input.usePrediction.value_or(false));
}

OVChatInputKeyboardType OVChatInputKeyboard::keyboardType() const {
    return OVChatInputKeyboardType::inputKeyboard(type(), usePrediction());
}

std::shared_ptr<OVChatInputKeyboard> OVChatInputKeyboard::toChatInput(
    const OVChatInputKeyboardType& keyboardType) {
    // Only the id, type and prediction flag are set here; no bot input is involved, so
    // localizeSharedFields() does not run and no placeholder or privacy notice is filled in.
    auto record = std::make_shared<OVChatInputKeyboard>();
    record->setId(ov::newRecordId());
    record->setType(std::string(keyboardType.rawValue()));
    record->setUsePrediction(keyboardType.prediction());
    return record;
}
