#include "Merrow/storemodel/OVChatInputChoice.hpp"

#include "Merrow/botmodel/OVLog.hpp"
#include "Merrow/storemodel/InputParams.hpp"

const pf::RecordType& OVChatInputChoice::declaredType() {
    static const pf::RecordType type = [] {
        auto fields = baseFields();
        fields.push_back(pf::Field::boolean("sortOptionsAlphabetically"));
        fields.push_back(pf::Field::boolean("isListWithSearchField"));
        fields.push_back(pf::Field::boolean("isWithDynamicOptions"));
        fields.push_back(pf::Field::string("type"));
        fields.push_back(pf::Field::optionalString("placeholder"));
        fields.push_back(pf::Field::optionalString("placeholderId"));
        fields.push_back(pf::Field::list("options", "OVChatInputOption").deep());
        fields.push_back(pf::Field::optionalString("gdpr"));
        fields.push_back(pf::Field::boolean("deleted"));
        return pf::RecordType::declare<OVChatInputChoice>("OVChatInputChoice", std::move(fields));
    }();
    return type;
}

void OVChatInputChoice::configureFor(const OVWMInput& input, std::string_view languageCode,
                                     std::string_view defaultLanguageCode, const OVWMBot& bot) {
    if (input.gdprId) {
        localizeChatInputGDPR(input.gdprId, languageCode, defaultLanguageCode, bot);
    }
    if (input.placeholderId) {
        localizePlaceholderId(input.placeholderId, languageCode, defaultLanguageCode, bot);
    }
    if (input.options) {
        localizeChatInputOptions(*input.options, languageCode, defaultLanguageCode, bot);
    }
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
        auto positive = live.size() == 2 ? firstValued(live, true) : nullptr;
        auto negative = live.size() == 2 ? firstValued(live, false) : nullptr;
        if (!positive || !negative) {
            ov::logWarning(
                "ChatInput Choice \"boolean\" needs two options valued true and false; no input is shown");
            return std::nullopt;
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
    ov::logWarning("ChatInput Choice unknown: \"" + kind + "\"; no input is shown");
    return std::nullopt;
}

OVMessageInputType OVChatInputChoice::messageInputType() const {
    auto kind = choiceInputType();
    return kind ? kind->inputType(placeholder()) : OVMessageInputType::none();
}
