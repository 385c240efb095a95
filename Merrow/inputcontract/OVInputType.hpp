// The contract of every input object the conversation screen shows: it keeps the closure
// through which it hands the user's answer back, and it says where it must be placed.
//
// OVInputSendClosure takes the answer, the context entries to merge into the conversation's
// bot context (may be empty) and the send options the user chose (null: none). Input objects
// are made by InputObjectFactory, owned by the conversation screen through shared pointers,
// and used on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Merrow/botmodel/OVContextObject.hpp"
#include "Merrow/inputcontract/OVInputLayoutMode.hpp"

class OVMessageContent;
class OVMessageSendingOption;

using OVInputSendClosure =
    std::function<void(const OVMessageContent& content, const std::vector<OVContextObject>& contextObjects,
                       const std::shared_ptr<OVMessageSendingOption>& sendingOption)>;

namespace ov {

// A closure that passes the first answer on to `closure` and drops every later one: what an
// input that answers its question once hands out as its own send closure.
inline OVInputSendClosure answeringOnce(OVInputSendClosure closure) {
    return [closure = std::move(closure), answered = false](
               const OVMessageContent& content, const std::vector<OVContextObject>& contextObjects,
               const std::shared_ptr<OVMessageSendingOption>& sendingOption) mutable {
        if (answered || !closure) {
            return;
        }
        answered = true;
        closure(content, contextObjects, sendingOption);
    };
}

}  // namespace ov

class OVInputType {
public:
    virtual ~OVInputType() = default;

    virtual const std::optional<OVInputSendClosure>& sendClosure() const = 0;
    // Stores `closure` as sendClosure().
    virtual void setSendClosure(OVInputSendClosure closure) = 0;
    virtual OVInputLayoutMode layoutMode() const = 0;
};
