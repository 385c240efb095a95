// The integer sequences of numeric wheel columns (hours, minutes, metres in steps).
// Stateless; any thread.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace nfb {

// Int.suiteUntil(step:): 0, step, 2·step, … every value v with v ≤ end − step, in increasing
// order. `suiteUntil(60)` gives 0 to 59; `suiteUntil(1000, 100)` gives 0, 100, …, 900;
// `suiteUntil(999, 100)` ends at 800. An end of zero or less gives an empty list, and so does
// a step of zero or less (no such sequence would ever end).
std::vector<std::int64_t> suiteUntil(std::int64_t end, std::int64_t step = 1);

// Largest number of entries of a form row's wheel. The entries are made anew each time the
// row's cell is set up, and no one turns a wheel through more.
inline constexpr std::int64_t kMaxWheelEntries = 10'000;

// The values of one wheel of a form row: suiteUntil(end, step), or the one value 0 when that
// is empty, so that every wheel has an entry and each wheel's selection keeps its position
// among the wheels' (an empty wheel would shift the others' values into it). The wheel stays
// usable whatever its bounds: a step below 1 is taken as 1, and a wheel of more than
// kMaxWheelEntries values keeps its first kMaxWheelEntries. Each is said as a failed debug
// assertion (an error line of the logger) that names `wheel` (such as "NFBDurationRow: the
// hours wheel") and the value, every time the wheel is made.
std::vector<std::int64_t> wheelValues(std::int64_t end, std::int64_t step, std::string_view wheel);

}  // namespace nfb
