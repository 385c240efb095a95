// The keyboard input record: a typed answer (text, names, e-mail, password, phone, number).
// Its fields after the shared ones: `type` (the keyboard type word), `usePrediction`,
// `placeholder`, `placeholderId`, `gdpr`, `deleted`. Main thread.
#pragma once

#include "Merrow/storemodel/OVChatInput.hpp"

class OVChatInputKeyboard : public OVChatInput {
public:
    enum Field : std::size_t {
        kId,
        kContextKey,
        kUpdatedAt,
        kType,
        kUsePrediction,
        kPlaceholder,
        kPlaceholderId,
        kGdpr,
        kDeleted
    };

    static const pf::RecordType& declaredType();
    OVChatInputKeyboard() : OVChatInput(declaredType()) {}
    explicit OVChatInputKeyboard(pf::RecordHandle handle) : OVChatInput(std::move(handle)) {}

    std::string type() const { return stringField(kType); }
    void setType(std::string v) { setStringField(kType, std::move(v)); }
    bool usePrediction() const { return boolField(kUsePrediction); }
    void setUsePrediction(bool v) { setBoolField(kUsePrediction, v); }
    std::optional<std::string> placeholder() const { return optionalStringField(kPlaceholder); }
    void setPlaceholder(std::optional<std::string> v) { setOptionalStringField(kPlaceholder, std::move(v)); }
    std::optional<std::string> placeholderId() const { return optionalStringField(kPlaceholderId); }
    void setPlaceholderId(std::optional<std::string> v) {
        setOptionalStringField(kPlaceholderId, std::move(v));
    }
    std::optional<std::string> gdpr() const { return optionalStringField(kGdpr); }
    void setGdpr(std::optional<std::string> v) { setOptionalStringField(kGdpr, std::move(v)); }
    bool deleted() const { return boolField(kDeleted); }
    void setDeleted(bool v) { setBoolField(kDeleted, v); }
};
