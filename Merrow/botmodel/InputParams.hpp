// Reading the kind-specific settings of a bot input: its `params` text holds a JSON object.
//
// A params text that is absent, not JSON, or not an object reads as the empty object; each
// setting is read with a check of its JSON kind and counts as absent when it is missing or
// of another kind (a boolean is never a number, a string never a number). Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/Value.hpp"

namespace ov {

pf::Object inputParams(const std::optional<std::string>& params);

std::optional<bool> boolParam(const pf::Object& params, std::string_view key);
// A whole number inside the signed 64-bit range (2 and 2.0 are whole, 2.5 is not).
std::optional<std::int64_t> integerParam(const pf::Object& params, std::string_view key);
std::optional<double> numberParam(const pf::Object& params, std::string_view key);
std::optional<std::string> stringParam(const pf::Object& params, std::string_view key);

}  // namespace ov
