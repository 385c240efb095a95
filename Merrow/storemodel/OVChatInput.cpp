#include "Merrow/storemodel/OVChatInput.hpp"

#include "Merrow/storemodel/RecordDefaults.hpp"

std::vector<pf::Field> OVChatInput::baseFields() {
    return {pf::Field::string("id", ov::MerrowObjectID), pf::Field::optionalString("contextKey"),
            pf::Field::date("updatedAt", ov::creationTime)};
}
