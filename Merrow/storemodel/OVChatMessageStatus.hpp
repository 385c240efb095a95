// The engine's processing flags of one message, in a side record with the message's id.
//
// Nothing links it: it is found by primary key, and writing it changes no message or
// conversation, so it wakes no observer of those. Fields: `id`, `treatedByServer`,
// `wasBotRunning`, `deleted`. Main thread.
#pragma once

#include <string>

#include "platform/store/Record.hpp"

class OVChatMessageStatus : public pf::Record {
public:
    enum Field : std::size_t { kId, kTreatedByServer, kWasBotRunning, kDeleted };

    static const pf::RecordType& declaredType();
    OVChatMessageStatus() : Record(declaredType()) {}
    // A new unmanaged status record of the message `id`, both flags false.
    explicit OVChatMessageStatus(std::string id) : Record(declaredType()) { setId(std::move(id)); }
    explicit OVChatMessageStatus(pf::RecordHandle handle) : Record(std::move(handle)) {}

    std::string id() const { return stringField(kId); }
    void setId(std::string v) { setStringField(kId, std::move(v)); }
    bool treatedByServer() const { return boolField(kTreatedByServer); }
    void setTreatedByServer(bool v) { setBoolField(kTreatedByServer, v); }
    bool wasBotRunning() const { return boolField(kWasBotRunning); }
    void setWasBotRunning(bool v) { setBoolField(kWasBotRunning, v); }
    bool deleted() const { return boolField(kDeleted); }
    void setDeleted(bool v) { setBoolField(kDeleted, v); }
};
