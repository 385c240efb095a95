// Defaults shared by the store model's record declarations: a new record id and the time
// of creation.
#pragma once

#include "Merrow/botmodel/MerrowObjectID.hpp"
#include "platform/values/Date.hpp"

namespace ov {

inline double creationTime() {
    return pf::Date::now().timeIntervalSince1970();
}

}  // namespace ov
