// The engine's store: its configuration, the accessor every store user goes through, and
// store-unique record ids.
//
// The store file is "WorkflowManager.sqlite" in the sandbox's documents directory, schema
// version 16, with the ten record types of the chat in this order: OVChatConversation,
// OVChatInputChoice, OVChatInputCustomController, OVChatInputDate, OVChatInputKeyboard,
// OVChatInputNumber, OVChatInputOption, OVChatInputPicture, OVChatMessage,
// OVChatMessageStatus (the input base OVChatInput is not one). The configuration is kept by
// the process's pf::StoreProvider, so it is built once and the store opened once; a test
// puts its own configuration there first. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/store/Store.hpp"
#include "platform/store/StoreConfiguration.hpp"

namespace ov {

inline constexpr std::uint64_t workflowManagerVersion = 16;
inline constexpr const char* kWorkflowManagerFileName = "WorkflowManager.sqlite";

// The record types of the store, in configuration order.
std::shared_ptr<const pf::Schema> workflowManagerSchema();

// The migration callback: traces "WorkflowManager migration complete." and changes nothing
// (the store adds and drops fields itself).
void workflowManagerMigrationBlock(std::uint64_t oldSchemaVersion);

// Builds the configuration afresh, makes it the process's store configuration and returns it.
pf::StoreConfiguration workflowManagerConfiguration();

// The process's open store, configured on first use with workflowManagerConfiguration().
// When the store cannot be opened (a damaged file, a newer schema version, a file in use by
// another process) the program stops with the error: no caller can go on without the store.
// Hosts and the entry point open it with openWorkflowManager() first, to report that.
std::shared_ptr<pf::Store> WorkflowManager();

// The same store, or the reason it cannot be opened (pf::StoreErrorCode::InUse when another
// process or thread has the file, ReadOnly when it cannot be written). The store file's folder
// is made when it is not there; one that cannot be made (ReadOnly when the system refused it),
// or a file in its place, is said with what to do: another home (pf::Sandbox::setHome()). A
// store file or folder that cannot be written (ReadOnly) ends with kWritableHomeRemedy, a
// store file that another process holds (InUse) with kHomeInUseRemedy.
pf::Result<std::shared_ptr<pf::Store>> openWorkflowManager();

// The remedies that end the ReadOnly errors, and the InUse errors of another process, of
// openWorkflowManager(). A host that offers its own way to choose a home may put its own
// remedy in their place.
inline constexpr std::string_view kWritableHomeRemedy =
    ". Choose a home that can be written with pf::Sandbox::setHome().";
inline constexpr std::string_view kHomeInUseRemedy =
    ". One program at a time can use a home: end the other program, or choose another home with "
    "pf::Sandbox::setHome().";

// A new MerrowObjectID() that no stored record of `classType` has as its id; ids of other
// types and of unstored records do not count.
std::string idForClassName(const pf::Store& store, const pf::RecordType& classType);

}  // namespace ov
