// Defaults shared by the store model's record declarations: a new record id and the time
// of creation.
#pragma once

#include <string>

#include "Merrow/botmodel/MerrowObjectID.hpp"
#include "platform/values/Date.hpp"

namespace ov {

// The default id of every new record of the chat: a MerrowObjectID() that no record of the
// process's open store has, whatever the random source draws (a source seeded the same at
// every run draws the ids of the records an earlier run stored). Off the main thread, or
// while no store is open, a plain MerrowObjectID(). (WorkflowManager.cpp)
std::string newRecordId();

inline double creationTime() {
    return pf::Date::now().timeIntervalSince1970();
}

}  // namespace ov
