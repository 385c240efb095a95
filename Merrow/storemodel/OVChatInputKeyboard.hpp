// The keyboard input record: a typed answer (text, names, e-mail, password, phone, number).
// Its fields after the shared ones: `type` (the keyboard type word), `usePrediction`,
// `placeholder`, `placeholderId`, `gdpr`, `deleted`. Main thread.
#pragma once

#include "Merrow/inputcontract/OVChatInputKeyboardType.hpp"
#include "Merrow/storemodel/OVChatInputKind.hpp"

class OVChatInputKeyboard : public OVChatInputKind<OVChatInputKeyboard>,
                            public OVChatInputStoredPlaceholder<OVChatInputKeyboard> {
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
    using OVChatInputKind::OVChatInputKind;

    std::string type() const { return stringField(kType); }
    void setType(std::string v) { setStringField(kType, std::move(v)); }
    bool usePrediction() const { return boolField(kUsePrediction); }
    void setUsePrediction(bool v) { setBoolField(kUsePrediction, v); }

    void configureFor(const OVWMInput& input, std::string_view languageCode,
                      std::string_view defaultLanguageCode, const OVWMBot& bot) override;

    // The keyboard type of the stored `type` and `usePrediction` (an unknown type gives `text`).
    OVChatInputKeyboardType keyboardType() const;
    // toChatInput() of a keyboard type: a new record, not in the store, with a new
    // MerrowObjectID() (the store is not asked), the type's raw string and its prediction flag.
    static std::shared_ptr<OVChatInputKeyboard> toChatInput(const OVChatInputKeyboardType& type);
};
