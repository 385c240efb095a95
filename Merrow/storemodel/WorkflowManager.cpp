#include "Merrow/storemodel/WorkflowManager.hpp"

#include <algorithm>
#include <thread>

#include "Merrow/botmodel/MerrowObjectID.hpp"
#include "Merrow/storemodel/OVChatConversation.hpp"
#include "Merrow/storemodel/OVChatMessage.hpp"
#include "Merrow/storemodel/RecordDefaults.hpp"
#include "platform/runtime/MainLoop.hpp"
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

pf::Result<std::shared_ptr<pf::Store>> openWorkflowManager() {
    auto provider = pf::StoreProvider::shared();
    if (!provider->hasConfiguration()) {
        workflowManagerConfiguration();
    }
    return provider->open();
}

std::string idForClassName(const pf::Store& store, const pf::RecordType& classType) {
    std::string id = MerrowObjectID();
    while (store.object(classType, id) != nullptr) {
        id = MerrowObjectID();
    }
    return id;
}

std::string newRecordId() {
    std::string id = MerrowObjectID();
    if (!pf::MainLoop::shared().isMainThread()) {
        return id;
    }
    const auto& store = pf::StoreProvider::shared()->openedStore();
    if (!store || store->thread() != std::this_thread::get_id()) {
        return id;
    }
    const auto& types = store->schema().types();
    auto taken = [&](const std::string& candidate) {
        return std::any_of(types.begin(), types.end(), [&](const pf::RecordType* type) {
            return store->object(*type, candidate) != nullptr;
        });
    };
    while (taken(id)) {
        id = MerrowObjectID();
    }
    return id;
}

}  // namespace ov
