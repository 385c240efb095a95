// The export coding of the chat's records: how a conversation, its messages, their input
// records with options, and message-status records are written into and read from the
// conversation export document.
//
// Every record is one JSON object whose members are named like its stored fields: texts,
// booleans, whole numbers and numbers as such; dates as whole milliseconds since 1970
// (seconds × 1000 truncated toward zero; reading divides by 1000, so only whole
// milliseconds survive); an optional text is left out when absent (the conversation's
// "currentNodeId" is written as null instead); a link is the linked record's object, left out
// when there is none; a list is an array of objects. Reading starts from the record's
// defaults, ignores unknown members, accepts a missing or null optional text or link, and
// fails at the first required member that is missing, null or of another JSON kind (a date
// or number must be finite, and a date must be one that writing can give back). Writing fails for a date
// outside the millisecond range or a number that is not finite. Records read are new and unmanaged. Main
// thread.
#pragma once

#include <memory>

#include "platform/runtime/Result.hpp"
#include "platform/runtime/Value.hpp"
#include "platform/store/Record.hpp"

namespace ov {

// encode(to:) of a record of the store's schema.
pf::Result<pf::Value> exportEncode(const pf::Record& record);

// init(from:) of a record of `type`, which must be one of the store's schema.
pf::Result<std::shared_ptr<pf::Record>> exportDecode(const pf::RecordType& type, const pf::Value& object);

template <class T>
pf::Result<std::shared_ptr<T>> exportDecode(const pf::Value& object) {
    auto decoded = exportDecode(T::declaredType(), object);
    if (!decoded) {
        return decoded.error();
    }
    return std::static_pointer_cast<T>(decoded.value());
}

}  // namespace ov
