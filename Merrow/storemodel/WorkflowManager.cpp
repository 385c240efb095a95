/*
 * Configures and opens the chat's store and draws record ids that are free in it. Both ways to the
 * store first make sure that the provider has a configuration, and keep one that is already set.
 * WorkflowManager() then takes the store straight from the provider, while openWorkflowManager()
 * first prepares the store file's folder and returns failures as errors, adding a remedy to some
 * of them. The id functions look a drawn id up among the stored records and draw again while it is
 * taken.
 */
#include "Merrow/storemodel/WorkflowManager.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>

#include "Merrow/botmodel/MerrowObjectID.hpp"
#include "Merrow/storemodel/OVChatConversation.hpp"
#include "Merrow/storemodel/OVChatMessage.hpp"
#include "Merrow/storemodel/RecordDefaults.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/runtime/Trace.hpp"
#include "platform/store/StoreError.hpp"
#include "platform/store/StoreProvider.hpp"

namespace ov {

std::shared_ptr<const pf::Schema> workflowManagerSchema() {
    // Built at the first call and shared from then on, so each configuration made here points to
    // the same schema.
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
    // Replaces whatever configuration the provider had, which is why the callers below ask
    // hasConfiguration() first.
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

namespace {

// The folder of a store file (the sandbox's Documents), made when it is not there. One that
// cannot be made, or is not a folder, is said as such, with the system's reason and what to do,
// rather than as a store file that cannot be created.
std::optional<pf::Error> storeFolderError(const pf::StoreConfiguration& configuration) {
    namespace fs = std::filesystem;
    // A store in memory has no file and so needs no folder.
    if (configuration.isInMemory()) {
        return std::nullopt;
    }
    std::error_code ec;
    // Made absolute before the parent is taken: a bare file name has an empty parent path, which
    // could be neither checked nor created.
    const fs::path folder = fs::absolute(configuration.filePath, ec).parent_path();
    if (ec) {
        // A relative path is taken from the current folder, which has been removed.
        return pf::Error{pf::kStoreErrorDomain, static_cast<int>(pf::StoreErrorCode::OpenFailed),
                         "the store file " + configuration.filePath +
                             " cannot be found: its path is relative and the current folder is gone (" +
                             ec.message() +
                             "). Name the home by its absolute path with pf::Sandbox::setHome()."};
    }
    // The status follows symbolic links, so a link to a folder counts as a folder. Its error code
    // is not examined: the type alone decides, and create_directories sets the code anew.
    const fs::file_type type = fs::status(folder, ec).type();
    if (type == fs::file_type::directory) {
        return std::nullopt;
    }
    const auto failure = [&](pf::StoreErrorCode code, const std::string& why, const char* choose) {
        return pf::Error{pf::kStoreErrorDomain, static_cast<int>(code),
                         "the folder " + folder.string() + " " + why + ". Choose " + choose +
                             " with pf::Sandbox::setHome()."};
    };
    // A type of none or unknown means that the status could not be determined, not that a file is
    // in the way. Such a path goes on to create_directories, whose error then gives the reason.
    if (type != fs::file_type::not_found && type != fs::file_type::none && type != fs::file_type::unknown) {
        return failure(pf::StoreErrorCode::OpenFailed, "cannot be made: a file of that name is in its place",
                       "another home");
    }
    fs::create_directories(folder, ec);
    if (!ec) {
        return std::nullopt;
    }
    // The one test picks both the error code and the advice, so that ReadOnly goes with the advice
    // to choose a writable home.
    const bool refused = pf::FileManager::refusesWrites(ec);
    return failure(refused ? pf::StoreErrorCode::ReadOnly : pf::StoreErrorCode::OpenFailed,
                   "cannot be made: " + ec.message(),
                   refused ? "a home that can be written" : "another home");
}

}  // namespace

pf::Result<std::shared_ptr<pf::Store>> openWorkflowManager() {
    auto provider = pf::StoreProvider::shared();
    if (!provider->hasConfiguration()) {
        workflowManagerConfiguration();
    }
    // Only a store not yet open needs its folder prepared. This comes before open() so that a
    // folder problem is reported as one.
    if (!provider->openedStore()) {
        if (auto folderError = storeFolderError(*provider->configuration())) {
            return *folderError;
        }
    }
    auto opened = provider->open();
    // A store file (or its folder) that cannot be written is said with what to do, as a folder
    // that cannot be made is.
    if (!opened && opened.error().domain == pf::kStoreErrorDomain &&
        opened.error().code == static_cast<int>(pf::StoreErrorCode::ReadOnly)) {
        pf::Error error = opened.error();
        error.localizedDescription += kWritableHomeRemedy;
        return error;
    }
    // So is a store file that another program holds.
    if (!opened && opened.error().domain == pf::kStoreErrorDomain &&
        opened.error().code == static_cast<int>(pf::StoreErrorCode::InUse) &&
        opened.error().localizedDescription.find(" in use by another process") != std::string::npos) {
        // The code InUse alone does not tell another process from another thread of this one, so
        // the message text decides. If the store worded that message differently, the remedy would
        // no longer be added.
        pf::Error error = opened.error();
        error.localizedDescription += kHomeInUseRemedy;
        return error;
    }
    return opened;
}

std::string idForClassName(const pf::Store& store, const pf::RecordType& classType) {
    std::string id = MerrowObjectID();
    // Looks at stored records only: an id handed out earlier whose record is not stored yet is not
    // seen as taken.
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
    // The store may be read only on the thread it belongs to, so on a mismatch the id is returned
    // unchecked, as it is when no store is open.
    if (!store || store->thread() != std::this_thread::get_id()) {
        return id;
    }
    const auto& types = store->schema().types();
    // An id counts as taken when a record of any type in the schema has it, which is stricter than
    // idForClassName(), where one type is checked.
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
