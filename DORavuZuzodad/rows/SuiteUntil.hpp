// The integer sequences of numeric wheel columns (hours, minutes, metres in steps).
// Stateless; any thread.
#pragma once

#include <cstdint>
#include <vector>

namespace nfb {

// Int.suiteUntil(step:): 0, step, 2·step, … every value v with v ≤ end − step, in increasing
// order. `suiteUntil(60)` gives 0 to 59; `suiteUntil(1000, 100)` gives 0, 100, …, 900;
// `suiteUntil(999, 100)` ends at 800. An end of zero or less gives an empty list, and so does
// a step of zero or less (no such sequence would ever end).
std::vector<std::int64_t> suiteUntil(std::int64_t end, std::int64_t step = 1);

}  // namespace nfb
