// The keyboard input record: a typed answer (text, names, e-mail, password, phone, number).
// Its fields after the shared ones: `type` (the keyboard type word), `usePrediction`,
// `placeholder`, `placeholderId`, `gdpr`, `deleted`. Main thread.
#pragma once

#include "Merrow/inputcontract/OVChatInputKeyboardType.hpp"
#include "Merrow/storemodel/OVChatInput.hpp"
#include "Merrow/storemodel/OVChatInputWithGDPR.hpp"
#include "Merrow/storemodel/OVChatInputWithPlaceholder.hpp"

class OVChatInputKeyboard : public OVChatInput,
                            public OVChatInputWithPlaceholder,
                            public OVChatInputWithGDPR {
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
    std::optional<std::string> placeholder() const override { return optionalStringField(kPlaceholder); }
    void setPlaceholder(std::optional<std::string> v) override {
        setOptionalStringField(kPlaceholder, std::move(v));
    }
    std::optional<std::string> placeholderId() const override { return optionalStringField(kPlaceholderId); }
    void setPlaceholderId(std::optional<std::string> v) override {
        setOptionalStringField(kPlaceholderId, std::move(v));
    }
    std::optional<std::string> gdpr() const override { return optionalStringField(kGdpr); }
    void setGdpr(std::optional<std::string> v) override { setOptionalStringField(kGdpr, std::move(v)); }
    bool deleted() const { return boolField(kDeleted); }
    void setDeleted(bool v) { setBoolField(kDeleted, v); }

    void configureFor(const OVWMInput& input, std::string_view languageCode,
                      std::string_view defaultLanguageCode, const OVWMBot& bot) override;

    // The keyboard type of the stored `type` and `usePrediction` (an unknown type gives `text`).
    OVChatInputKeyboardType keyboardType() const;
    // toChatInput() of a keyboard type: a new record, not in the store, with a new
    // MerrowObjectID() (the store is not asked), the type's raw string and its prediction flag.
    static std::shared_ptr<OVChatInputKeyboard> toChatInput(const OVChatInputKeyboardType& type);
};
