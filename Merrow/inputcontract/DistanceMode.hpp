// The wheels of a distance keyboard, as the chat's input descriptions carry them to the
// distance input: the form builder's DistanceMode, under the chat's namespace.
#pragma once

#include "DORavuZuzodad/values/DistanceMode.hpp"

namespace ov {

using DistanceMode = ::DistanceMode;

}  // namespace ov
