// One condition of a rule, as the bot document writes it.
//
// All four fields are optional texts. `value` holds JSON text inside the string: the text of
// an object whose member "value" is the operand ({"value": 18}); `operator_` is the raw value
// of an `Operator`. Only the rule evaluator reads conditions. Decoded with its bot, then only
// read; plain data owned by its rule.
#pragma once

#include <optional>
#include <string>

#include "platform/runtime/Value.hpp"

class OVWMCondition {
public:
    std::optional<std::string> attribute;
    std::optional<std::string> operator_;
    std::optional<std::string> value;
    std::optional<std::string> comparedAttribute;

    // Decodes one condition object; throws pf::DecodingError on a fault.
    static OVWMCondition decode(const pf::Value& object);
    // The object form with the present fields (keys "attribute", "operator", "value",
    // "comparedAttribute").
    pf::Value encode() const;

    // The operand as the rule evaluator reads it: the "value" member of the object written in
    // `value`, parsed under the bot document's limits; none when `value` is absent, is not JSON,
    // is not an object or has no "value" member.
    std::optional<pf::Value> operand() const;
};
