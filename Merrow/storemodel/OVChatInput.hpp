// Base of the six input records: the stored description of what a bot message asks.
//
// Not a record type of its own: each kind (keyboard, date, picture, number, choice, host
// controller) is one, and stores the three shared fields first, in this order: `id`
// (a new MerrowObjectID()), `contextKey` (none), `updatedAt` (the time of creation). The
// kinds add their own fields, then `gdpr` and `deleted`.
//
// A record for a bot message is made by create<Kind>() (a store-unique id, now, the bot
// input's context key) and filled by its kind's configureFor(), both outside the store; it
// enters the store with the message that links it. Main thread, like every record.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Merrow/botmodel/OVWMBot.hpp"
#include "Merrow/botmodel/OVWMInput.hpp"
#include "Merrow/storemodel/WorkflowManager.hpp"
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

    // A new record of `Kind`, not in the store: an id that no stored record of the kind has,
    // `updatedAt` now, the bot input's `contextKey`; every other field at its default.
    template <class Kind>
    static std::shared_ptr<Kind> create(const OVWMInput& input) {
        auto record = std::make_shared<Kind>();
        record->setId(ov::idForClassName(*ov::WorkflowManager(), Kind::declaredType()));
        record->setUpdatedAt(pf::Date::now());
        record->setContextKey(input.contextKey);
        return record;
    }

    // Copies onto a record just made by create() the bot input's fields and settings that its
    // kind has, with its texts resolved for `languageCode` (falling back to
    // `defaultLanguageCode`) through `bot`. Every kind replaces it; the base's is a
    // programming error.
    virtual void configureFor(const OVWMInput& input, std::string_view languageCode,
                              std::string_view defaultLanguageCode, const OVWMBot& bot);

protected:
    explicit OVChatInput(const pf::RecordType& type) : Record(type) {}
    explicit OVChatInput(pf::RecordHandle handle) : Record(std::move(handle)) {}
};
