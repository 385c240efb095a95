// The choice input record: yes/no, buttons, tags or a list, with its options. Fields after
// the shared ones: `sortOptionsAlphabetically`, `isListWithSearchField`,
// `isWithDynamicOptions`, `type`, `placeholder`, `placeholderId`, `options` (the option
// records, in order; a change of an option counts as a change of the input), `gdpr`,
// `deleted`. Main thread.
#pragma once

#include "Merrow/storemodel/OVChatInput.hpp"
#include "Merrow/storemodel/OVChatInputOption.hpp"
#include "Merrow/storemodel/OVChatInputWithGDPR.hpp"
#include "Merrow/storemodel/OVChatInputWithOptions.hpp"
#include "Merrow/storemodel/OVChatInputWithPlaceholder.hpp"
#include "Merrow/storemodel/OVChoiceInputType.hpp"
#include "platform/store/List.hpp"

class OVChatInputChoice : public OVChatInput,
                          public OVChatInputWithOptions,
                          public OVChatInputWithPlaceholder,
                          public OVChatInputWithGDPR {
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
    std::optional<std::string> placeholder() const override { return optionalStringField(kPlaceholder); }
    void setPlaceholder(std::optional<std::string> v) override {
        setOptionalStringField(kPlaceholder, std::move(v));
    }
    std::optional<std::string> placeholderId() const override { return optionalStringField(kPlaceholderId); }
    void setPlaceholderId(std::optional<std::string> v) override {
        setOptionalStringField(kPlaceholderId, std::move(v));
    }
    pf::List<OVChatInputOption> options() const override { return listFieldAs<OVChatInputOption>(kOptions); }
    std::optional<std::string> gdpr() const override { return optionalStringField(kGdpr); }
    void setGdpr(std::optional<std::string> v) override { setOptionalStringField(kGdpr, std::move(v)); }
    bool deleted() const { return boolField(kDeleted); }
    void setDeleted(bool v) { setBoolField(kDeleted, v); }

    void configureFor(const OVWMInput& input, std::string_view languageCode,
                      std::string_view defaultLanguageCode, const OVWMBot& bot) override;

    // The options not marked deleted, in list order, as selectable items.
    std::vector<std::shared_ptr<OVSimpleObject>> getSimpleObjects() const;
    // The choice kind of the stored `type`; none (with a warning logged) for a type that is
    // none of the four words, and for a "boolean" record without exactly two live options,
    // one valued true and one valued false.
    std::optional<OVChoiceInputType> choiceInputType() const;
    // choiceInputType() as the message input type for `placeholder`; `none` when it has no kind.
    OVMessageInputType messageInputType() const;
};
