// One captured still: the encoded bytes and the codec they are in. Plain value, shared by
// the capture completion; any thread.
#pragma once

#include <string>

#include "platform/values/Data.hpp"

namespace pf {

struct CMSampleBuffer {
    std::string codec;
    Data bytes;
};

}  // namespace pf
