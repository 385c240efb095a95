#include "Merrow/storemodel/WorkflowManager.hpp"

#include "Merrow/botmodel/MerrowObjectID.hpp"
#include "Merrow/storemodel/OVChatConversation.hpp"
#include "Merrow/storemodel/OVChatMessage.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/runtime/Trace.hpp"
#include "platform/store/StoreProvider.hpp"

namespace ov {

std::shared_ptr<const pf::Schema> workflowManagerSchema() {
    static const auto schema = std::make_shared<const pf::Schema>(std::vector<const pf::RecordType*>{
        &OVChatConversation::declaredType(),
        &OVChatInputChoice::declaredType(),
        &OVChatInputCustomController::declaredType(),
        &OVChatInputDate::declaredType(),
        &OVChatInputKeyboard::declaredType(),
        &OVChatInputNumber::declaredType(),
        &OVChatInputOption::declaredType(),
        &OVChatInputPicture::declaredType(),
        &OVChatMessage::declaredType(),
        &OVChatMessageStatus::declaredType(),
    });
    return schema;
}

void workflowManagerMigrationBlock(std::uint64_t /*oldSchemaVersion*/) {
    pf::trace("WorkflowManager migration complete.");
}

pf::StoreConfiguration workflowManagerConfiguration() {
    const auto path = pf::Sandbox::current()->documents() / kWorkflowManagerFileName;
    auto configuration = pf::StoreConfiguration::file(path.string(), workflowManagerVersion,
                                                      workflowManagerSchema(), workflowManagerMigrationBlock);
    pf::StoreProvider::shared()->setConfiguration(configuration);
    return configuration;
}

std::shared_ptr<pf::Store> WorkflowManager() {
    auto provider = pf::StoreProvider::shared();
    if (!provider->hasConfiguration()) {
        workflowManagerConfiguration();
    }
    return provider->store();
}

std::string idForClassName(const pf::Store& store, const pf::RecordType& classType) {
    std::string id = MerrowObjectID();
    while (store.object(classType, id) != nullptr) {
        id = MerrowObjectID();
    }
    return id;
}

}  // namespace ov
