#include "NKExtensions/core/DispatchMainAfter.hpp"

#include <cmath>

#include "platform/runtime/Error.hpp"
#include "platform/runtime/MainLoop.hpp"

namespace nk {

void dispatchMainAfter(double delay, std::function<void()> closure) {
    // 2^63 is exactly representable; a product at or beyond it does not fit.
    const double nanos = delay * 1e9;
    pf::precondition(std::isfinite(nanos) && nanos > -9223372036854775808.0 && nanos < 9223372036854775808.0,
                     "dispatchMainAfter: delay is not finite or out of range");
    pf::postAfter(delay, std::move(closure));
}

}  // namespace nk
