/*
 * Stores a question for a number and decides whether it is answered on wheels or on the number
 * keyboard. configureFor() saves the range and, while it can still tell a missing bound from a
 * zero one, the keyboard decision. numberInputType() later maps the stored type word to an input
 * type and checks the range of a custom number again. Both steps count the wheel's values with
 * wheelValueCount(), but against different limits.
 */
#include "Merrow/storemodel/OVChatInputNumber.hpp"

#include "Merrow/botmodel/InputConstants.hpp"
#include "Merrow/botmodel/InputParams.hpp"
#include "Merrow/botmodel/OVLog.hpp"
#include "platform/runtime/Excerpt.hpp"

const pf::RecordType& OVChatInputNumber::declaredType() {
    // With three shared fields ahead of these nine and two behind, `deleted` must be index 13, or
    // the assert in declareKind() fails.
    static const pf::RecordType& type =
        declareKind("OVChatInputNumber",
                    {pf::Field::string("type"), pf::Field::optionalString("placeholder"),
                     pf::Field::optionalString("placeholderId"), pf::Field::int64("min"),
                     pf::Field::int64("max"), pf::Field::int64("step"), pf::Field::optionalString("unit"),
                     pf::Field::boolean("showSeconds"), pf::Field::boolean("useKeyboard")});
    return type;
}

void OVChatInputNumber::configureFor(const OVWMInput& input, std::string_view languageCode,
                                     std::string_view defaultLanguageCode, const OVWMBot& bot) {
    localizeSharedFields(input, languageCode, defaultLanguageCode, bot);
    setType(input.type.value_or(""));
    const pf::Object params = ov::inputParams(input.params);
    // The optionals are kept for useKeyboardFor() below, because the stored fields lose the
    // difference between missing and 0. Params with only a max of 10 are stored as min 0, max 10,
    // step 0, and the missing values select the keyboard.
    const auto min = ov::integerParam(params, "min");
    const auto max = ov::integerParam(params, "max");
    const auto step = ov::integerParam(params, "step");
    setMin(min.value_or(0));
    setMax(max.value_or(0));
    setStep(step.value_or(0));
    setShowSeconds(ov::boolParam(params, "showSeconds").value_or(false));
    // Without a `unitId` the unit is left as it was; an id for which the bot has no text clears
    // it.
    if (auto unitId = ov::stringParam(params, "unitId")) {
        const OVWMLocalizedString* unitText = bot.getLocalizedString(unitId);
        setUnit(unitText != nullptr ? unitText->text(languageCode, defaultLanguageCode, bot) : std::nullopt);
    }
    setUseKeyboard(useKeyboardFor(min, max, step));
}

std::optional<std::int64_t> OVChatInputNumber::wheelValueCount(std::int64_t min, std::int64_t max,
                                                               std::int64_t step) {
    // A wheel needs a positive step and a range that is not reversed; min equal to max is accepted
    // and counts as one value. This check also keeps the division below from dividing by zero.
    if (step <= 0 || max < min) {
        return std::nullopt;
    }
    std::int64_t span = 0;
    // The span of two valid bounds may not fit 64 bits, for example from -1 to the largest int64;
    // the builtin then returns true and there is no count.
    if (__builtin_sub_overflow(max, min, &span)) {
        return std::nullopt;
    }
    std::int64_t count = 0;
    // The division rounds down and the start value adds one: 0 to 10 in steps of 3 gives 10 / 3 +
    // 1 = 4 values, namely 0, 3, 6 and 9. The addition can overflow only for a span of the largest
    // int64 with step 1.
    if (__builtin_add_overflow(span / step, std::int64_t{1}, &count)) {
        return std::nullopt;
    }
    return count;
}

bool OVChatInputNumber::useKeyboardFor(std::optional<std::int64_t> min, std::optional<std::int64_t> max,
                                       std::optional<std::int64_t> step) {
    if (!min || !max || !step) {
        return true;
    }
    const auto count = wheelValueCount(*min, *max, *step);
    // A range that cannot be counted goes to the keyboard too; a count equal to the limit still
    // gets a wheel.
    return !count || *count > InputConstants::maxValuesWithoutNumberKeyboard;
}

OVNumberInputType OVChatInputNumber::numberInputType() const {
    const std::string kind = type();
    if (kind == "distance") {
        // Distance and altitude use only the stored max and step; the stored min, unit and
        // keyboard flag play no part.
        return OVNumberInputType::Distance{0, max(), step()};
    }
    if (kind == "altitude") {
        return OVNumberInputType::Altitude{0, max(), step()};
    }
    if (kind == "duration") {
        // A longer duration is cut to the limit and stays a duration, unlike an overlong custom
        // number, which changes to the keyboard. A max equal to the limit passes unchanged.
        if (max() > InputConstants::maxWheelRows) {
            ov::logWarning("ChatInput Number: a duration of up to " + std::to_string(max()) +
                           " hours is refused; the hours wheel stops at " +
                           std::to_string(InputConstants::maxWheelRows) + " hours");
            return OVNumberInputType::Duration{0, showSeconds(), InputConstants::maxWheelRows};
        }
        return OVNumberInputType::Duration{0, showSeconds(), max()};
    }
    // Unknown words leave here, so everything below deals with "customNumber" alone.
    if (kind != "customNumber") {
        ov::logWarning("ChatInput Number unknwon: " + pf::quotedExcerpt(kind) +
                       "; the number keyboard is used");
        return OVNumberInputType::KeyboardNumber{placeholder().value_or("")};
    }
    if (useKeyboard()) {
        return OVNumberInputType::KeyboardNumber{placeholder().value_or("")};
    }
    // The count is made again because the stored flag may not agree with the stored range; without
    // it, a step of 0 or a huge range would reach the wheel.
    const auto count = wheelValueCount(min(), max(), step());
    if (!count) {
        // Only an imported record can ask for a wheel that cannot be built.
        ov::logWarning("ChatInput Number: no wheel runs from " + std::to_string(min()) + " to " +
                       std::to_string(max()) + " in steps of " + std::to_string(step()) +
                       "; the number keyboard is used");
        return OVNumberInputType::KeyboardNumber{placeholder().value_or("")};
    }
    if (*count > InputConstants::maxWheelRows) {
        // Only an imported record can ask for a wheel this long.
        ov::logWarning("ChatInput Number: a wheel of " + std::to_string(*count) + " values from " +
                       std::to_string(min()) + " to " + std::to_string(max()) + " is refused (at most " +
                       std::to_string(InputConstants::maxWheelRows) + "); the number keyboard is used");
        return OVNumberInputType::KeyboardNumber{placeholder().value_or("")};
    }
    // One text serves as both unit arguments, and a missing unit becomes the empty text.
    const std::string unitText = unit().value_or("");
    return OVNumberInputType::CustomNumber{0, min(), max(), step(), unitText, unitText};
}
