/*
 * Supplies what the input kinds share: the opening fields of their declarations and a
 * configureFor() that stops the program.
 */
#include "Merrow/storemodel/OVChatInput.hpp"

#include "Merrow/storemodel/RecordDefaults.hpp"
#include "platform/runtime/Error.hpp"

std::vector<pf::Field> OVChatInput::baseFields() {
    // The order must match BaseField, whose values 0 to 2 index these fields.
    return {pf::Field::string("id", ov::newRecordId), pf::Field::optionalString("contextKey"),
            pf::Field::date("updatedAt", ov::creationTime)};
}

void OVChatInput::configureFor(const OVWMInput& /*input*/, std::string_view /*languageCode*/,
                               std::string_view /*defaultLanguageCode*/, const OVWMBot& /*bot*/) {
    pf::fatal("Must be overriden!");
}
