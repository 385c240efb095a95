// Writes one stored conversation into the conversation export document and stores such a
// document again.
//
// The document is pretty-printed UTF-8 JSON: {"chatConversation": the conversation with its
// messages and their inputs (see ExportCoding.hpp), "chatMessageStatus": the status records
// of those messages}. Both operations reach the store through ov::WorkflowManager() and run
// on the main thread. The import checks the whole document before it writes and then stores
// it in one write transaction, so a document is stored whole or not at all.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/Result.hpp"
#include "platform/values/Data.hpp"

class OVJSONSerializer {
public:
    // The largest document the import takes, and so the largest the export writes: a
    // conversation whose document would be larger is not exported (the refusal is logged), so
    // that every document the framework writes can be stored again.
    static constexpr std::size_t kMaxDocumentBytes = std::size_t{256} << 20;

    // The document of the conversation `id`: the stored conversation with exactly that id, or
    // failing that the first (in store order) that idsMatchWithoutExtension pairs with it. None when nothing
    // matches or the document cannot be made (a date outside the millisecond range, more than
    // kMaxDocumentBytes). Only reads the store.
    static std::optional<pf::Data> exportChatConversation(std::string_view id);

    // Stores the document's conversation (replacing a stored one with the same id, whose
    // messages, inputs, options and status records that the document no longer holds are
    // deleted) and the status records of the document's messages (others are ignored), and
    // returns the conversation's id. An input that the document holds under several messages
    // with the same values (a question asked again links its input from both) is stored once,
    // linked from each. Refused, with the store untouched, for no data, data larger than
    // kMaxDocumentBytes (said to be too large, before it is parsed), text that is not JSON, a missing or
    // mistyped "chatConversation" or "chatMessageStatus", a record that cannot be decoded (a date that could
    // not be exported again included), a record id that the document holds twice (an input: with different
    // values), a message, input or option id that is stored under another conversation, or a
    // failed write. The refusal's error (the framework's domain, code 0) says in one line what was
    // refused, and is logged as a warning.
    static pf::Result<std::string> importChatConversation(const std::optional<pf::Data>& data);

    // True while importChatConversation() writes a document's records (main thread). A write
    // check of the store (pf::StoreWriteCheck) that refuses that write for a bound on what a
    // conversation may store fails it with kImportRefusedErrorDomain and a description that
    // says, in an import's terms, which bound the document passes (worded to follow "The
    // conversation cannot be imported: "); the refusal then gives it as it is.
    static bool isImporting();
    static constexpr const char* kImportRefusedErrorDomain = "OVJSONSerializer.importRefused";

    // True when the two ids are equal, or when exactly one of them has a path extension and
    // is the other with that extension added ("c1" and "c1.json"); two ids with different
    // extensions never match.
    static bool idsMatchWithoutExtension(std::string_view storedId, std::string_view askedId);

private:
    static pf::Result<std::string> importDocument(const pf::Data& data);
};
