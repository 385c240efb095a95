/*
 * Copies a bot's choice question into a stored record and later turns that record into the input
 * type that offers its options. configureFor() fills the fields and accepts whatever word the
 * input has as its type. The word is judged on reading: choiceInputType() picks the kind from it
 * and the live options, and messageInputType() adds the placeholder. An unusable record therefore
 * shows up as a warning on each read, not when it is configured.
 */
#include "Merrow/storemodel/OVChatInputChoice.hpp"

#include "Merrow/botmodel/InputParams.hpp"
#include "Merrow/botmodel/OVLog.hpp"
#include "platform/runtime/Excerpt.hpp"

const pf::RecordType& OVChatInputChoice::declaredType() {
    // The order here must follow the enum `Field`, since the accessors address fields by position:
    // three shared fields come first, so `options`, seventh in this list, is index 9, which is
    // kOptions. The assert in declareKind() checks only the total and the two last positions, so
    // two swapped fields in this list would pass it.
    static const pf::RecordType& type = declareKind(
        "OVChatInputChoice",
        {pf::Field::boolean("sortOptionsAlphabetically"), pf::Field::boolean("isListWithSearchField"),
         pf::Field::boolean("isWithDynamicOptions"), pf::Field::string("type"),
         pf::Field::optionalString("placeholder"), pf::Field::optionalString("placeholderId"),
         pf::Field::list("options", "OVChatInputOption").deep()});
    return type;
}

void OVChatInputChoice::configureFor(const OVWMInput& input, std::string_view languageCode,
                                     std::string_view defaultLanguageCode, const OVWMBot& bot) {
    localizeSharedFields(input, languageCode, defaultLanguageCode, bot);
    // A missing type is stored as the empty text, which choiceInputType() later reports as
    // unknown.
    setType(input.type.value_or(""));
    const pf::Object params = ov::inputParams(input.params);
    setSortOptionsAlphabetically(ov::boolParam(params, "sortOptionsAlphabetically").value_or(false));
    setIsListWithSearchField(ov::boolParam(params, "isListWithSearchField").value_or(false));
    setIsWithDynamicOptions(ov::boolParam(params, "isWithDynamicOptions").value_or(false));
}

std::vector<std::shared_ptr<OVSimpleObject>> OVChatInputChoice::getSimpleObjects() const {
    std::vector<std::shared_ptr<OVSimpleObject>> items;
    for (const auto& option : liveOptions()) {
        items.push_back(option->toSimpleObject());
    }
    return items;
}

namespace {

// The first option whose value is the boolean `wanted`.
std::shared_ptr<OVChatInputOption> firstValued(const std::vector<std::shared_ptr<OVChatInputOption>>& options,
                                               bool wanted) {
    // An option without a value is passed over. One whose value is no boolean yields an empty
    // optional from asBool(), which equals neither true nor false, so it never matches either.
    for (const auto& option : options) {
        auto value = option->associatedValueValue();
        if (value && value->asBool() == wanted) {
            return option;
        }
    }
    return nullptr;
}

}  // namespace

std::optional<OVChoiceInputType> OVChatInputChoice::choiceInputType() const {
    const std::string kind = type();
    if (kind == "boolean") {
        auto live = liveOptions();
        // With exactly two live options and a match for both true and false, the two matches must
        // be different options and none is left over. Values true and true leave `negative` null,
        // and three options leave both null; either way the buttons below are used.
        auto positive = live.size() == 2 ? firstValued(live, true) : nullptr;
        auto negative = live.size() == 2 ? firstValued(live, false) : nullptr;
        if (!positive || !negative) {
            // Such options make no yes/no question; offered as buttons, each answering with
            // itself, they can still be chosen.
            if (live.empty()) {
                ov::logWarning("ChatInput Choice \"boolean\" has no options; no input is shown");
                return std::nullopt;
            }
            ov::logWarning(
                "ChatInput Choice \"boolean\" needs two options valued true and false; its options are "
                "shown as buttons");
            return OVChoiceInputType::Buttons{getSimpleObjects(), sortOptionsAlphabetically(),
                                              isListWithSearchField()};
        }
        return OVChoiceInputType::Boolean{positive->toSimpleObject(), negative->toSimpleObject()};
    }
    if (kind == "buttons") {
        return OVChoiceInputType::Buttons{getSimpleObjects(), sortOptionsAlphabetically(),
                                          isListWithSearchField()};
    }
    if (kind == "tags") {
        return OVChoiceInputType::Tags{getSimpleObjects(), placeholder(), sortOptionsAlphabetically()};
    }
    if (kind == "list") {
        return OVChoiceInputType::List{getSimpleObjects(), placeholder(), sortOptionsAlphabetically()};
    }
    ov::logWarning("ChatInput Choice unknown: " + pf::quotedExcerpt(kind) + "; no input is shown");
    return std::nullopt;
}

OVMessageInputType OVChatInputChoice::messageInputType() const {
    // The placeholder goes along for every kind, including yes/no and buttons, whose own values
    // above do not carry it.
    auto kind = choiceInputType();
    return kind ? kind->inputType(placeholder()) : OVMessageInputType::none();
}
