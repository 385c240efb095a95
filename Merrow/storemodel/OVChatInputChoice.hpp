// The choice input record: yes/no, buttons, tags or a list, with its options. Fields after
// the shared ones: `sortOptionsAlphabetically`, `isListWithSearchField`,
// `isWithDynamicOptions`, `type`, `placeholder`, `placeholderId`, `options` (the option
// records, in order; a change of an option counts as a change of the input), `gdpr`,
// `deleted`. Main thread.
#pragma once

#include "Merrow/storemodel/OVChatInputKind.hpp"
#include "Merrow/storemodel/OVChatInputOption.hpp"
#include "Merrow/storemodel/OVChoiceInputType.hpp"
#include "platform/store/List.hpp"

class OVChatInputChoice : public OVChatInputKind<OVChatInputChoice>,
                          public OVChatInputStoredOptions<OVChatInputChoice>,
                          public OVChatInputStoredPlaceholder<OVChatInputChoice> {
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
    using OVChatInputKind::OVChatInputKind;

    bool sortOptionsAlphabetically() const { return boolField(kSortOptionsAlphabetically); }
    void setSortOptionsAlphabetically(bool v) { setBoolField(kSortOptionsAlphabetically, v); }
    bool isListWithSearchField() const { return boolField(kIsListWithSearchField); }
    void setIsListWithSearchField(bool v) { setBoolField(kIsListWithSearchField, v); }
    bool isWithDynamicOptions() const { return boolField(kIsWithDynamicOptions); }
    void setIsWithDynamicOptions(bool v) { setBoolField(kIsWithDynamicOptions, v); }
    std::string type() const { return stringField(kType); }
    void setType(std::string v) { setStringField(kType, std::move(v)); }

    void configureFor(const OVWMInput& input, std::string_view languageCode,
                      std::string_view defaultLanguageCode, const OVWMBot& bot) override;

    // The options not marked deleted, in list order, as selectable items.
    std::vector<std::shared_ptr<OVSimpleObject>> getSimpleObjects() const;
    // The choice kind of the stored `type`; none (with a warning logged) for a type that is
    // none of the four words and for a "boolean" record without live options. A "boolean"
    // record whose live options are not exactly two, one valued true and one valued false, is
    // offered as buttons (with a warning logged): each option answers itself.
    std::optional<OVChoiceInputType> choiceInputType() const;
    // choiceInputType() as the message input type for `placeholder`; `none` when it has no kind.
    OVMessageInputType messageInputType() const;
};
