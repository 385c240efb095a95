/*
 * Carries an option from the host into a record and from the record to the item the user picks.
 * The value travels as JSON text: wrapped on the way in, handed on as it is by toSimpleObject(),
 * and parsed when associatedValueValue() is asked.
 */
#include "Merrow/storemodel/OVChatInputOption.hpp"
#include "Merrow/botmodel/PictureAddress.hpp"

#include "Merrow/botmodel/JsonText.hpp"
#include "Merrow/botmodel/OVInputOption.hpp"
#include "Merrow/botmodel/Stringify.hpp"
#include "Merrow/content/OVSimpleObject.hpp"
#include "Merrow/storemodel/RecordDefaults.hpp"

const pf::RecordType& OVChatInputOption::declaredType() {
    // The fields stand in the order of the Field enum, whose values the accessors pass as
    // positions, so both must change together.
    static const pf::RecordType& type = pf::RecordType::declare<OVChatInputOption>(
        "OVChatInputOption",
        {pf::Field::string("id", ov::newRecordId), pf::Field::optionalString("imageUrl"),
         pf::Field::optionalString("title"), pf::Field::optionalString("subtitle"),
         pf::Field::string("associatedValue"), pf::Field::boolean("deleted")},
        {"associatedValueValue"});
    return type;
}

std::optional<pf::Value> OVChatInputOption::associatedValueValue() const {
    return ov::valueInJsonText(associatedValue());
}

std::shared_ptr<OVChatInputOption> OVChatInputOption::initWithInputOption(const OVInputOption& inputOption) {
    auto option = std::make_shared<OVChatInputOption>();
    option->setImageUrl(inputOption.imageUrl);
    option->setTitle(inputOption.itemTitle);
    option->setSubtitle(inputOption.itemSubtitle);
    // When the value cannot be turned into text, the empty text is stored, and the option stays
    // without a value.
    option->setAssociatedValue(ov::stringify(pf::Object{{"value", inputOption.itemValue}}).value_or(""));
    return option;
}

std::optional<pf::Url> OVChatInputOption::getImageUrl() const {
    auto address = imageUrl();
    return address ? ov::pictureAddress(*address) : std::nullopt;
}

std::shared_ptr<OVSimpleObject> OVChatInputOption::toSimpleObject() const {
    auto item = std::make_shared<OVSimpleObject>(id(), title(), subtitle(), std::nullopt, getImageUrl());
    item->associatedObject = associatedValue();
    return item;
}
