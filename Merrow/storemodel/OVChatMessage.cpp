#include "Merrow/storemodel/OVChatMessage.hpp"

#include "Merrow/botmodel/ChatMessageStatusConstants.hpp"
#include "Merrow/storemodel/RecordDefaults.hpp"
#include "Merrow/storemodel/WorkflowManager.hpp"

const pf::RecordType& OVChatMessage::declaredType() {
    static const pf::RecordType type = pf::RecordType::declare<OVChatMessage>(
        "OVChatMessage",
        {
            pf::Field::string("id", ov::MerrowObjectID),
            pf::Field::optionalString("localizedStringId"),
            pf::Field::optionalString("nodeId"),
            pf::Field::date("updatedAt", ov::creationTime),
            pf::Field::date("sendingDate", ov::creationTime),
            pf::Field::optionalString("backgroundAnimation"),
            pf::Field::optionalString("foregroundAnimation"),
            pf::Field::link("inputKeyboard", "OVChatInputKeyboard").deep(),
            pf::Field::link("inputPicture", "OVChatInputPicture").deep(),
            pf::Field::link("inputDate", "OVChatInputDate").deep(),
            pf::Field::link("inputNumber", "OVChatInputNumber").deep(),
            pf::Field::link("inputChoice", "OVChatInputChoice").deep(),
            pf::Field::link("inputCustomController", "OVChatInputCustomController").deep(),
            pf::Field::string("content"),
            pf::Field::optionalString("answeredValue"),
            pf::Field::string("status", std::string(ov::rawValue(ChatMessageStatusConstants::sent))),
            pf::Field::optionalString("errorMessage"),
            pf::Field::optionalString("endType"),
            pf::Field::boolean("showEndButton"),
            pf::Field::boolean("isFromServer"),
            pf::Field::optionalString("asyncTaskId"),
            pf::Field::boolean("deleted"),
        });
    return type;
}

void OVChatMessage::setLink(std::string_view relationName, const std::shared_ptr<OVChatInput>& input) {
    std::size_t field;
    if (relationName == "inputKeyboard") {
        field = kInputKeyboard;
    } else if (relationName == "inputPicture") {
        field = kInputPicture;
    } else if (relationName == "inputDate") {
        field = kInputDate;
    } else if (relationName == "inputNumber") {
        field = kInputNumber;
    } else if (relationName == "inputChoice") {
        field = kInputChoice;
    } else if (relationName == "inputCustomController") {
        field = kInputCustomController;
    } else {
        pf::fatal("OVChatMessage::setLink: \"" + std::string(relationName) + "\" is not an input relation");
    }
    setLinkField(field, input);
}

bool OVChatMessage::doesContainAChatInput() const {
    for (std::size_t field :
         {kInputKeyboard, kInputPicture, kInputDate, kInputNumber, kInputChoice, kInputCustomController}) {
        if (linkField(field) != nullptr) {
            return true;
        }
    }
    return false;
}

std::shared_ptr<OVChatMessageStatus> OVChatMessage::getChatMessageStatus() const {
    if (auto stored = ov::WorkflowManager()->object<OVChatMessageStatus>(id())) {
        return stored;
    }
    return std::make_shared<OVChatMessageStatus>(id());
}

namespace {

pf::Result<void> writeStatusFlag(const OVChatMessage& message, void (OVChatMessageStatus::*setter)(bool),
                                 bool value) {
    auto store = ov::WorkflowManager();
    auto status = message.getChatMessageStatus();
    if (status->isInvalidated()) {
        return pf::Result<void>::success();
    }
    return store->write([&] {
        ((*status).*setter)(value);
        store->add(status, true);
    });
}

}  // namespace

pf::Result<void> OVChatMessage::setTreatedByServer(bool treated) const {
    return writeStatusFlag(*this, &OVChatMessageStatus::setTreatedByServer, treated);
}

pf::Result<void> OVChatMessage::setWasBotRunning(bool running) const {
    return writeStatusFlag(*this, &OVChatMessageStatus::setWasBotRunning, running);
}

bool OVChatMessage::isTreatedByServer() const {
    auto stored = ov::WorkflowManager()->object<OVChatMessageStatus>(id());
    return stored != nullptr && stored->treatedByServer();
}

bool OVChatMessage::wasBotRunning() const {
    auto stored = ov::WorkflowManager()->object<OVChatMessageStatus>(id());
    return stored != nullptr && stored->wasBotRunning();
}
