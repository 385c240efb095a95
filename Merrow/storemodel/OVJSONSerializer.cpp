#include "Merrow/storemodel/OVJSONSerializer.hpp"

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "Merrow/botmodel/MerrowObjectID.hpp"
#include "Merrow/botmodel/OVLog.hpp"
#include "Merrow/storemodel/ExportCoding.hpp"
#include "Merrow/storemodel/OVChatConversation.hpp"
#include "Merrow/storemodel/WorkflowManager.hpp"
#include "NKExtensions/core/StringHelpers.hpp"
#include "platform/runtime/Excerpt.hpp"
#include "platform/runtime/Json.hpp"

namespace {

// Records of the chat's store, named by type and id.
using RecordKey = std::pair<const pf::RecordType*, std::string>;

// The records a conversation owns: its messages, their inputs and the inputs' options. An input
// that several messages link (a question asked again links its input from the copy too) is
// listed once, with its options; a decoded document has one record per input id by then
// (linkRepeatedInputsOnce).
std::vector<std::shared_ptr<pf::Record>> ownedRecords(const OVChatConversation& conversation) {
    std::vector<std::shared_ptr<pf::Record>> owned;
    std::set<RecordKey> listedInputs;
    const auto listInput = [&](const std::shared_ptr<pf::Record>& input) {
        if (!input || !listedInputs.emplace(&input->recordType(), input->primaryKey()).second) {
            return false;
        }
        owned.push_back(input);
        return true;
    };
    const auto listOptions = [&](const auto& options) {
        owned.insert(owned.end(), options.begin(), options.end());
    };
    for (const auto& message : conversation.allMessages()) {
        owned.push_back(message);
        listInput(message->inputKeyboard());
        listInput(message->inputPicture());
        listInput(message->inputDate());
        listInput(message->inputNumber());
        if (auto choice = message->inputChoice(); listInput(choice)) {
            listOptions(choice->options());
        }
        if (auto controller = message->inputCustomController(); listInput(controller)) {
            listOptions(controller->options());
        }
    }
    return owned;
}

std::set<RecordKey> keysOf(const std::vector<std::shared_ptr<pf::Record>>& records) {
    std::set<RecordKey> keys;
    for (const auto& record : records) {
        keys.emplace(&record->recordType(), record->primaryKey());
    }
    return keys;
}

std::shared_ptr<OVChatConversation> findConversation(pf::Store& store, std::string_view id) {
    const auto conversations = store.objects<OVChatConversation>().toVector();
    for (const auto& conversation : conversations) {
        if (conversation->id() == id) {
            return conversation;
        }
    }
    for (const auto& conversation : conversations) {
        if (OVJSONSerializer::idsMatchWithoutExtension(conversation->id(), id)) {
            return conversation;
        }
    }
    return nullptr;
}

// A record as a refusal names it: <type> "<id>", the id of outside data as a short excerpt.
std::string named(const RecordKey& key) {
    return key.first->name() + " " + pf::quotedExcerpt(key.second);
}

// The first record key that the records hold more than once.
std::optional<std::string> repeatedKey(const std::vector<std::shared_ptr<pf::Record>>& records) {
    std::set<RecordKey> seen;
    for (const auto& record : records) {
        if (!seen.emplace(&record->recordType(), record->primaryKey()).second) {
            return named({&record->recordType(), record->primaryKey()});
        }
    }
    return std::nullopt;
}

// The import's refusal, as the host is given it: one sentence that says what is wrong.
pf::Error refusal(const std::string& what) {
    return ov::localizedError("The conversation cannot be imported: " + what +
                              (what.ends_with('.') ? "" : "."));
}

// A question asked again is a copy of the message that links the same input record, so the
// document holds that input (with its options) under both messages. The copies that read the
// same become one record, linked from each message; an id that the document gives different
// values is named.
std::optional<std::string> linkRepeatedInputsOnce(const OVChatConversation& conversation) {
    struct First {
        std::shared_ptr<pf::Record> record;
        pf::Value encoded;
    };
    std::map<RecordKey, First> firsts;
    for (const auto& message : conversation.allMessages()) {
        const pf::RecordType& type = message->recordType();
        for (std::size_t f = 0; f < type.fields().size(); ++f) {
            if (type.field(f).kind() != pf::FieldKind::Link) {
                continue;
            }
            auto input = message->linkField(f);
            if (!input) {
                continue;
            }
            const RecordKey key{&input->recordType(), input->primaryKey()};
            auto encoded = ov::exportEncode(*input);
            if (!encoded) {
                pf::fatal("a decoded " + key.first->name() +
                          " does not encode again: " + encoded.error().localizedDescription);
            }
            auto [first, isFirst] = firsts.try_emplace(key, First{input, encoded.value()});
            if (isFirst) {
                continue;
            }
            if (first->second.encoded != encoded.value()) {
                return named(key) + " appears twice in the document with different values";
            }
            message->setLinkField(f, first->second.record);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<pf::Data> OVJSONSerializer::exportChatConversation(std::string_view id) {
    auto store = ov::WorkflowManager();
    auto conversation = findConversation(*store, id);
    if (!conversation) {
        return std::nullopt;
    }
    std::set<std::string> messageIds;
    for (const auto& message : conversation->allMessages()) {
        messageIds.insert(message->id());
    }
    auto encodedConversation = ov::exportEncode(*conversation);
    if (!encodedConversation) {
        return std::nullopt;
    }
    pf::Array statuses;
    for (const auto& status : store->objects<OVChatMessageStatus>().toVector()) {
        if (!messageIds.contains(status->id())) {
            continue;
        }
        auto encoded = ov::exportEncode(*status);
        if (!encoded) {
            return std::nullopt;
        }
        statuses.push_back(std::move(encoded.value()));
    }
    pf::Object document{{"chatConversation", std::move(encodedConversation.value())},
                        {"chatMessageStatus", std::move(statuses)}};
    auto text = pf::writeJson(pf::Value(std::move(document)), pf::JsonStyle::Pretty);
    if (!text) {
        return std::nullopt;
    }
    if (text->size() > kMaxDocumentBytes) {
        ov::logError("The conversation " + pf::quotedExcerpt(conversation->id()) +
                     " is not exported: its document of " + std::to_string(text->size()) +
                     " bytes is larger than an import takes (" + std::to_string(kMaxDocumentBytes) +
                     " bytes).");
        return std::nullopt;
    }
    return pf::Data::fromString(text.value());
}

bool OVJSONSerializer::idsMatchWithoutExtension(std::string_view storedId, std::string_view askedId) {
    if (storedId == askedId) {
        return true;
    }
    // Only an id without extension stands for the same id with one; two different extensions
    // name two different conversations ("john.doe" is never "john.smith").
    const bool storedHasExtension = !nk::pathExtension(storedId).empty();
    const bool askedHasExtension = !nk::pathExtension(askedId).empty();
    if (storedHasExtension == askedHasExtension) {
        return false;
    }
    const std::string_view bare = storedHasExtension ? askedId : storedId;
    const std::string_view full = storedHasExtension ? storedId : askedId;
    const std::string extension = nk::pathExtension(full);
    return full.size() == bare.size() + 1 + extension.size() && full.starts_with(bare) &&
           full[bare.size()] == '.' && full.ends_with(extension);
}

namespace {

// The imports whose write is under way: at most one, as a write runs no other import.
int importsWriting = 0;

// Counts an import's write for as long as it runs, also one that ends by an exception.
struct ImportWriting {
    ImportWriting() { ++importsWriting; }
    ~ImportWriting() { --importsWriting; }
    ImportWriting(const ImportWriting&) = delete;
    ImportWriting& operator=(const ImportWriting&) = delete;
};

}  // namespace

bool OVJSONSerializer::isImporting() {
    return importsWriting > 0;
}

pf::Result<std::string> OVJSONSerializer::importChatConversation(const std::optional<pf::Data>& data) {
    auto imported = data ? importDocument(*data) : pf::Result<std::string>(refusal("there is no data"));
    if (!imported) {
        ov::logWarning(imported.error().localizedDescription);
    }
    return imported;
}

pf::Result<std::string> OVJSONSerializer::importDocument(const pf::Data& data) {
    // Judged by its size alone: a document too large is refused before anything of it is read.
    if (data.size() > kMaxDocumentBytes) {
        return refusal("the document of " + std::to_string(data.size()) +
                       " bytes is too large (an import takes " + std::to_string(kMaxDocumentBytes) +
                       " bytes at most)");
    }
    pf::JsonLimits limits;
    limits.allowFragments = true;
    limits.maxBytes = kMaxDocumentBytes;
    auto parsed =
        pf::parseJson(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), limits);
    if (!parsed) {
        return refusal("the data is not JSON: " + parsed.error().localizedDescription);
    }
    const pf::Value* conversationMember = parsed->find("chatConversation");
    const pf::Value* statusMember = parsed->find("chatMessageStatus");
    if (conversationMember == nullptr || !conversationMember->isObject()) {
        return refusal("\"chatConversation\" is missing or not an object");
    }
    if (statusMember == nullptr || !statusMember->isArray()) {
        return refusal("\"chatMessageStatus\" is missing or not an array");
    }
    auto decoded = ov::exportDecode<OVChatConversation>(*conversationMember);
    if (!decoded) {
        return refusal("the conversation cannot be read: " + decoded.error().localizedDescription);
    }
    std::vector<std::shared_ptr<OVChatMessageStatus>> statuses;
    for (const pf::Value& element : *statusMember->asArray()) {
        auto status = ov::exportDecode<OVChatMessageStatus>(element);
        if (!status) {
            return refusal("a message status cannot be read: " + status.error().localizedDescription);
        }
        statuses.push_back(std::move(status.value()));
    }
    const std::shared_ptr<OVChatConversation> conversation = decoded.value();
    const std::string conversationId = conversation->id();

    if (auto repeated = linkRepeatedInputsOnce(*conversation)) {
        return refusal(*repeated);
    }
    // One record stored under one id: a second record of the same id would silently take the
    // first one's place.
    const std::vector<std::shared_ptr<pf::Record>> owned = ownedRecords(*conversation);
    if (auto repeated = repeatedKey(owned)) {
        return refusal(*repeated + " appears twice in the document");
    }
    if (auto repeated = repeatedKey({statuses.begin(), statuses.end()})) {
        return refusal(*repeated + " appears twice in the document");
    }

    // The document's messages, inputs and options must not belong to another conversation.
    const std::set<RecordKey> incoming = keysOf(owned);
    auto store = ov::WorkflowManager();
    std::shared_ptr<OVChatConversation> replaced;
    for (const auto& stored : store->objects<OVChatConversation>().toVector()) {
        if (stored->id() == conversationId) {
            replaced = stored;
            continue;
        }
        // The first such record in document order is named.
        const std::set<RecordKey> storedKeys = keysOf(ownedRecords(*stored));
        for (const auto& record : owned) {
            const RecordKey key{&record->recordType(), record->primaryKey()};
            if (storedKeys.contains(key)) {
                return refusal(named(key) + " belongs to the conversation " +
                               pf::quotedExcerpt(stored->id()));
            }
        }
    }

    std::set<std::string> messageIds;
    for (const auto& message : conversation->allMessages()) {
        messageIds.insert(message->id());
    }
    std::erase_if(statuses, [&](const auto& status) { return !messageIds.contains(status->id()); });

    // What the replaced conversation held and the document no longer does.
    std::vector<std::shared_ptr<pf::Record>> dropped;
    if (replaced) {
        for (const auto& record : ownedRecords(*replaced)) {
            if (!incoming.contains({&record->recordType(), record->primaryKey()})) {
                dropped.push_back(record);
            }
        }
        for (const auto& message : replaced->allMessages()) {
            if (!messageIds.contains(message->id())) {
                if (auto status = store->object<OVChatMessageStatus>(message->id())) {
                    dropped.push_back(status);
                }
            }
        }
    }

    auto written = [&] {
        const ImportWriting writing;
        return store->write([&] {
            store->add(conversation, true);
            for (const auto& status : statuses) {
                store->add(status, true);
            }
            std::vector<std::shared_ptr<pf::Record>> stillStored;
            for (const auto& record : dropped) {
                if (!record->isInvalidated()) {
                    stillStored.push_back(record);
                }
            }
            store->delete_(stillStored);
        });
    }();
    if (!written) {
        if (written.error().domain == kImportRefusedErrorDomain) {
            return refusal(written.error().localizedDescription);
        }
        return refusal("the store could not write it: " + written.error().localizedDescription);
    }
    return conversationId;
}
