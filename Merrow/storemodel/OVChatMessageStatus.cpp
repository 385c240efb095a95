/*
 * Declares the status record's type once, on the first call.
 */
#include "Merrow/storemodel/OVChatMessageStatus.hpp"

#include "Merrow/storemodel/RecordDefaults.hpp"

const pf::RecordType& OVChatMessageStatus::declaredType() {
    // Same order as the Field enum, whose values index these fields.
    static const pf::RecordType& type = pf::RecordType::declare<OVChatMessageStatus>(
        "OVChatMessageStatus",
        {pf::Field::string("id", ov::newRecordId), pf::Field::boolean("treatedByServer"),
         pf::Field::boolean("wasBotRunning"), pf::Field::boolean("deleted")});
    return type;
}
