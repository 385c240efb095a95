/*
 * Reads and writes a rule condition as four optional texts, storing each as it stands. The operand
 * stays JSON text inside `value` until operand() is called, so malformed operand text does not
 * fail the decode of the bot.
 */
#include "Merrow/botmodel/OVWMCondition.hpp"

#include "Merrow/botmodel/BotDecoding.hpp"
#include "Merrow/botmodel/JsonText.hpp"
#include "Merrow/botmodel/OVWMBot.hpp"

using namespace ov::decoding;

OVWMCondition OVWMCondition::decode(const pf::Value& object) {
    requireObject(object, "condition");
    OVWMCondition condition;
    condition.attribute = optionalString(object, "attribute");
    condition.operator_ = optionalString(object, "operator");
    condition.value = optionalString(object, "value");
    condition.comparedAttribute = optionalString(object, "comparedAttribute");
    return condition;
}

pf::Value OVWMCondition::encode() const {
    pf::Value object = pf::Value::object();
    put(object, "attribute", attribute);
    put(object, "operator", operator_);
    put(object, "value", value);
    put(object, "comparedAttribute", comparedAttribute);
    return object;
}

// A `value` of {"value": 18} gives 18; the text is parsed again at each call, as nothing is kept.
std::optional<pf::Value> OVWMCondition::operand() const {
    if (!value) {
        return std::nullopt;
    }
    return ov::valueInJsonText(*value, OVWMBot::documentLimits());
}
