// The simulated keyboard for tests: what its notifications carry, and moving it as an
// interactive dismissal does.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/ui/core/SystemKeyboard.hpp"

namespace pf::test {

// Chooses what the next keyboard notifications carry; an empty argument leaves the key out.
void setKeyboardUserInfo(bool includeEndFrame, std::optional<double> duration,
                         std::optional<std::uint64_t> curve);
// The end frame the next keyboard notifications carry; none goes back to the keyboard's own.
void setKeyboardEndFrame(std::optional<Rect> frame);
// Moves the visible keyboard; the frame trackers hear it.
void moveKeyboard(const Rect& frame);
// The user taps a key of the keyboard or its accessory: the input click is asked for.
void pressKeyWithClick();

}  // namespace pf::test
