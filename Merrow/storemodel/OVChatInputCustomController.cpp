/*
 * Stores a question that a screen of the host answers, and works out from the record how that
 * screen opens. configureFor() fills the record from the input and its params; triggerOption()
 * then chooses between opening by itself and opening from a button titled by an option.
 * messageInputType() pairs that trigger with the controller id, or asks nothing when there is no
 * trigger.
 */
#include "Merrow/storemodel/OVChatInputCustomController.hpp"

#include "Merrow/botmodel/InputParams.hpp"
#include "Merrow/botmodel/OVLog.hpp"
#include "platform/runtime/Excerpt.hpp"

const pf::RecordType& OVChatInputCustomController::declaredType() {
    // Same order as the enum `Field`, after the three shared fields: `canSkip` is index 3 and
    // `options` index 7.
    static const pf::RecordType& type = declareKind(
        "OVChatInputCustomController",
        {pf::Field::boolean("canSkip"), pf::Field::string("controllerId"), pf::Field::boolean("autoDisplay"),
         pf::Field::real("displayAfter"), pf::Field::list("options", "OVChatInputOption").deep()});
    return type;
}

void OVChatInputCustomController::configureFor(const OVWMInput& input, std::string_view languageCode,
                                               std::string_view defaultLanguageCode, const OVWMBot& bot) {
    localizeSharedFields(input, languageCode, defaultLanguageCode, bot);
    // `canSkip` is a member of the input itself, while the three settings below come from its
    // params; whatever is missing falls back to false, empty or 0.
    setCanSkip(input.canSkip.value_or(false));
    const pf::Object params = ov::inputParams(input.params);
    setControllerId(ov::stringParam(params, "controllerId").value_or(""));
    setAutoDisplay(ov::boolParam(params, "autoDisplay").value_or(false));
    setDisplayAfter(ov::numberParam(params, "displayAfter").value_or(0));
}

namespace {

// The first option whose value is the boolean `wanted`; none when a value met before it is
// missing or no boolean, which makes the record malformed.
std::optional<std::shared_ptr<OVChatInputOption>> chatInputCustomControllerFirstValued(
    const std::vector<std::shared_ptr<OVChatInputOption>>& options, bool wanted) {
    // The search stops at the first value that is missing or no boolean, so order matters: for
    // `wanted` true, the values true, "x" find the first option, but "x", true find none.
    for (const auto& option : options) {
        auto value = option->associatedValueValue();
        auto flag = value ? value->asBool() : std::nullopt;
        if (!flag) {
            return std::nullopt;
        }
        if (*flag == wanted) {
            return option;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<OVCustomPickerTriggerType> OVChatInputCustomController::triggerOption() const {
    // Automatic display is decided first, so such a record needs no options and its `canSkip` is
    // not looked at.
    if (autoDisplay()) {
        return OVCustomPickerTriggerType::automatically(displayAfter());
    }
    auto live = liveOptions();
    auto open = chatInputCustomControllerFirstValued(live, true);
    std::optional<std::shared_ptr<OVChatInputOption>> skip;
    if (canSkip()) {
        // The count matters only with `canSkip`: live values true, false, false then give no skip
        // option and so no trigger, whereas without `canSkip` the same options still give an open
        // button.
        skip = live.size() == 2 ? chatInputCustomControllerFirstValued(live, false) : std::nullopt;
    }
    if (!open || (canSkip() && !skip)) {
        ov::logWarning("ChatInput CustomController " + pf::quotedExcerpt(controllerId()) +
                       " lacks the options that title its buttons; no input is shown");
        return std::nullopt;
    }
    return OVCustomPickerTriggerType::button((*open)->title().value_or("??"),
                                             skip ? (*skip)->title() : std::nullopt);
}

OVMessageInputType OVChatInputCustomController::messageInputType() const {
    auto trigger = triggerOption();
    if (!trigger) {
        return OVMessageInputType::none();
    }
    return OVMessageInputType::CustomPicker{controllerId(), *trigger};
}
