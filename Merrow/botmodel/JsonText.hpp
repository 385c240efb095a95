// Reading the JSON texts that a bot document keeps inside its strings.
//
// An input's "params" holds the text of an object of settings; a condition's "value" and an
// option's "associatedValue" hold the text of an object whose "value" member is the value
// ({"value": 18}). The engine, the rule evaluator, the stored input kinds and the bot's
// registration check all read these texts here, so that what the check says of a text is
// what the play makes of it. Pure functions; any thread.
#pragma once

#include <optional>
#include <string_view>

#include "platform/runtime/Json.hpp"
#include "platform/runtime/Value.hpp"

namespace ov {

// The JSON object written in `text`; none when the text is not JSON or not an object.
std::optional<pf::Object> objectInJsonText(std::string_view text, const pf::JsonLimits& limits = {});

// The "value" member of the JSON object written in `text`; none when the text is not JSON, not
// an object, or an object without "value". A member holding JSON null is present.
std::optional<pf::Value> valueInJsonText(std::string_view text, const pf::JsonLimits& limits = {});

// True when `text` is JSON of any kind under `limits`, a bare number, string or array included.
bool isJsonText(std::string_view text, const pf::JsonLimits& limits = {});

}  // namespace ov
