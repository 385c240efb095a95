#include "Merrow/storemodel/OVChatInputOption.hpp"

#include "Merrow/storemodel/RecordDefaults.hpp"

const pf::RecordType& OVChatInputOption::declaredType() {
    static const pf::RecordType type = pf::RecordType::declare<OVChatInputOption>(
        "OVChatInputOption",
        {pf::Field::string("id", ov::MerrowObjectID), pf::Field::optionalString("imageUrl"),
         pf::Field::optionalString("title"), pf::Field::optionalString("subtitle"),
         pf::Field::string("associatedValue"), pf::Field::boolean("deleted")},
        {"associatedValueValue"});
    return type;
}
