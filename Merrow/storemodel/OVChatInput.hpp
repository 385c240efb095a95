// Base of the six input records: the stored description of what a bot message asks.
//
// Not a record type of its own: each kind (keyboard, date, picture, number, choice, host
// controller) is one, and stores the three shared fields first, in this order: `id`
// (a new MerrowObjectID()), `contextKey` (none), `updatedAt` (the time of creation). The
// kinds add their own fields, then `gdpr` and `deleted`. Main thread, like every record.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/store/Record.hpp"
#include "platform/values/Date.hpp"

class OVChatInput : public pf::Record {
public:
    enum BaseField : std::size_t { kBaseId = 0, kBaseContextKey = 1, kBaseUpdatedAt = 2 };

    std::string id() const { return stringField(kBaseId); }
    void setId(std::string id) { setStringField(kBaseId, std::move(id)); }
    std::optional<std::string> contextKey() const { return optionalStringField(kBaseContextKey); }
    void setContextKey(std::optional<std::string> key) {
        setOptionalStringField(kBaseContextKey, std::move(key));
    }
    pf::Date updatedAt() const { return pf::Date(dateField(kBaseUpdatedAt)); }
    void setUpdatedAt(pf::Date date) { setDateField(kBaseUpdatedAt, date.timeIntervalSince1970()); }

    // The three shared fields with their defaults, to open a kind's declaration.
    static std::vector<pf::Field> baseFields();

protected:
    explicit OVChatInput(const pf::RecordType& type) : Record(type) {}
    explicit OVChatInput(pf::RecordHandle handle) : Record(std::move(handle)) {}
};
