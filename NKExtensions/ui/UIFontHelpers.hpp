// Bold and italic variants of a font at the same size (UIFont.withTraits(traits:), bold(),
// italic()). When the font's family has no face with the traits asked for, the font comes
// back unchanged. Free functions in `nk`; any thread.
#pragma once

#include <cstdint>

#include "platform/gfx/UIFont.hpp"

namespace nk {

pf::UIFont withTraits(const pf::UIFont& font, std::uint32_t traits);
// withTraits with the bold trait (raw value 2).
pf::UIFont bold(const pf::UIFont& font);
// withTraits with the italic trait (raw value 1).
pf::UIFont italic(const pf::UIFont& font);

}  // namespace nk
