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

class OVInputType {
public:
    virtual ~OVInputType() = default;

    virtual const std::optional<OVInputSendClosure>& sendClosure() const = 0;
    // Stores `closure` as sendClosure().
    virtual void setSendClosure(OVInputSendClosure closure) = 0;
    virtual OVInputLayoutMode layoutMode() const = 0;
};
