// Runs work on the main loop after a delay.
#pragma once

#include <functional>

namespace nk {

// Runs `closure` once on the main loop `delay` seconds from now and returns at once. The delay
// is cut to whole nanoseconds by truncation; a delay of zero or less runs on a later turn,
// never inside the call. A delay that is not finite or whose nanosecond count does not fit a
// signed 64-bit integer is a programming error. The closure is held until it has run. Any
// thread may call it.
void dispatchMainAfter(double delay, std::function<void()> closure);

}  // namespace nk
