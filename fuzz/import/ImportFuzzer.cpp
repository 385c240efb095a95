// Feeds arbitrary bytes to the conversation import over an in-memory store that already holds
// one conversation. A rejected import must leave every stored record exactly as it was and say
// why in a short error text in valid UTF-8 (it quotes the document only as excerpts); an
// accepted one must store the conversation under the id it returns. After an accepted import
// the store is brought back to the seed conversation alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Merrow/storemodel/ExportCoding.hpp"
#include "Merrow/storemodel/OVChatConversation.hpp"
#include "Merrow/storemodel/OVJSONSerializer.hpp"
#include "Merrow/storemodel/WorkflowManager.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/store/StoreProvider.hpp"

namespace {

// The seed: a conversation whose message, input and option ids a document may try to take.
constexpr const char* kSeed = R"({
  "chatConversation": {
    "id": "seed", "updatedAt": 1000, "avatarUrl": "", "botUuid": "bot", "botId": "",
    "defaultLanguageCode": "en_US", "languageCode": "en_US", "currentNodeId": null,
    "botContext": "{}", "botRunning": true, "deleted": false, "startNewBot": false,
    "isBeingProcessed": false,
    "messages": [{
      "id": "seed-m1", "updatedAt": 1000, "sendingDate": 1000, "content": "{\"type\":\"text\",\"value\":\"Hi\"}",
      "status": "sent", "showEndButton": false, "isFromServer": true, "deleted": false,
      "inputChoice": {
        "id": "seed-c1", "updatedAt": 1000, "sortOptionsAlphabetically": false, "isListWithSearchField": false,
        "isWithDynamicOptions": false, "type": "buttons", "deleted": false,
        "options": [{"id": "seed-o1", "associatedValue": "{\"value\":1}", "deleted": false}]
      }
    }]
  },
  "chatMessageStatus": [{"id": "seed-m1", "treatedByServer": true, "wasBotRunning": false, "deleted": false}]
})";

std::shared_ptr<pf::Store> seededStore() {
    static const bool configured = [] {
        pf::StoreProvider::shared()->setConfiguration(pf::StoreConfiguration::inMemory(
            "import-fuzz", ov::workflowManagerVersion, ov::workflowManagerSchema()));
        // The store is closed before the process's static data goes: a handler registered
        // after the store's first opening runs before the store registry is destroyed.
        ov::WorkflowManager();
        std::atexit([] { pf::ServiceContext::current().reset(); });
        return true;
    }();
    (void)configured;
    auto store = ov::WorkflowManager();
    if (store->objects<OVChatConversation>().count() == 0) {
        if (!OVJSONSerializer::importChatConversation(pf::Data::fromString(kSeed))) {
            std::abort();
        }
    }
    return store;
}

// Every stored record written out, type by type in store order.
std::vector<std::string> snapshot(pf::Store& store) {
    std::vector<std::string> rows;
    for (const pf::RecordType* type : ov::workflowManagerSchema()->types()) {
        const pf::AnyResults records = store.objects(*type);
        for (std::size_t i = 0; i < records.count(); ++i) {
            const auto record = records.at(i);
            auto encoded = ov::exportEncode(*record);
            auto text = encoded ? pf::writeJson(encoded.value()) : pf::Result<std::string>(encoded.error());
            rows.push_back(type->name() + ":" + record->primaryKey() + ":" +
                           (text ? text.value() : "<unwritable>"));
        }
    }
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto store = seededStore();
    const std::vector<std::string> before = snapshot(*store);
    auto id = OVJSONSerializer::importChatConversation(pf::Data(data, size));
    if (!id) {
        const std::string& error = id.error().localizedDescription;
        if (error.size() > 1024 || !pf::isValidUtf8(error) || snapshot(*store) != before) {
            std::abort();
        }
        return 0;
    }
    if (store->object<OVChatConversation>(*id) == nullptr) {
        std::abort();
    }
    if (!store->write([&] { store->deleteAll(); })) {
        std::abort();
    }
    return 0;
}
