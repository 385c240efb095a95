// The choice input record: yes/no, buttons, tags or a list, with its options. Fields after
// the shared ones: `sortOptionsAlphabetically`, `isListWithSearchField`,
// `isWithDynamicOptions`, `type`, `placeholder`, `placeholderId`, `options` (the option
// records, in order; a change of an option counts as a change of the input), `gdpr`,
// `deleted`. Main thread.
#pragma once

#include "Merrow/storemodel/OVChatInput.hpp"
#include "Merrow/storemodel/OVChatInputOption.hpp"
#include "platform/store/List.hpp"

class OVChatInputChoice : public OVChatInput {
public:
    enum Field : std::size_t {
        kId,
        kContextKey,
        kUpdatedAt,
        kSortOptionsAlphabetically,
        kIsListWithSearchField,
        kIsWithDynamicOptions,
        kType,
        kPlaceholder,
        kPlaceholderId,
        kOptions,
        kGdpr,
        kDeleted
    };

    static const pf::RecordType& declaredType();
    OVChatInputChoice() : OVChatInput(declaredType()) {}
    explicit OVChatInputChoice(pf::RecordHandle handle) : OVChatInput(std::move(handle)) {}

    bool sortOptionsAlphabetically() const { return boolField(kSortOptionsAlphabetically); }
    void setSortOptionsAlphabetically(bool v) { setBoolField(kSortOptionsAlphabetically, v); }
    bool isListWithSearchField() const { return boolField(kIsListWithSearchField); }
    void setIsListWithSearchField(bool v) { setBoolField(kIsListWithSearchField, v); }
    bool isWithDynamicOptions() const { return boolField(kIsWithDynamicOptions); }
    void setIsWithDynamicOptions(bool v) { setBoolField(kIsWithDynamicOptions, v); }
    std::string type() const { return stringField(kType); }
    void setType(std::string v) { setStringField(kType, std::move(v)); }
    std::optional<std::string> placeholder() const { return optionalStringField(kPlaceholder); }
    void setPlaceholder(std::optional<std::string> v) { setOptionalStringField(kPlaceholder, std::move(v)); }
    std::optional<std::string> placeholderId() const { return optionalStringField(kPlaceholderId); }
    void setPlaceholderId(std::optional<std::string> v) {
        setOptionalStringField(kPlaceholderId, std::move(v));
    }
    pf::List<OVChatInputOption> options() const { return listFieldAs<OVChatInputOption>(kOptions); }
    std::optional<std::string> gdpr() const { return optionalStringField(kGdpr); }
    void setGdpr(std::optional<std::string> v) { setOptionalStringField(kGdpr, std::move(v)); }
    bool deleted() const { return boolField(kDeleted); }
    void setDeleted(bool v) { setBoolField(kDeleted, v); }
};
