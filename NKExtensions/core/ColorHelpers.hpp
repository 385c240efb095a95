// Colours from integer components, packed 0xRRGGBB integers and six-digit hex texts, and back
// to a hex text. Stateless; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gfx/UIColor.hpp"

namespace nk {

// UIColor.init(red:green:blue:): components on the 0…255 scale, alpha 1. A component outside
// 0…255 is a programming error reported as "Invalid red component" (green, blue), checked in
// that order.
pf::UIColor initWithRed(std::int64_t red, std::int64_t green, std::int64_t blue);

// UIColor.init(hexInt:): the three low bytes as red, green and blue; higher bits are ignored.
pf::UIColor initWithHexInt(std::int64_t hexInt);

// UIColor.init(hexString:): the colour of convertHexStringToUInt32(hexString); opaque black for
// a text that is not six hex digits.
pf::UIColor initWithHexString(std::string_view hexString);

// UIColor.toHexString(): "#rrggbb" in lower case. Each component is scaled by 255, truncated
// toward zero and clamped to 0…255 (a component that is not a number counts as 0), so the
// text always has six digits; a colour without an RGB form gives "#000000". Alpha plays no part.
std::string toHexString(const pf::UIColor& colour);

}  // namespace nk
