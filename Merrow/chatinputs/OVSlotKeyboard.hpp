// A fixed-size keyboard that is also an input object: the conversation screen puts it into the
// input slot (layout mode fixeSizeKeyboard), and it keeps the send closure handed to it as an
// input object. Subclasses show and hide themselves and answer through that closure or the
// one show() receives, as each says. Main thread.
#pragma once

#include <optional>

#include "Merrow/chatinputs/OVInputKeyboardType.hpp"
#include "Merrow/inputcontract/OVInputType.hpp"

class OVSlotKeyboard : public OVInputKeyboardType, public OVInputType {
public:
    const std::optional<OVInputSendClosure>& sendClosure() const override { return m_sendClosure; }
    void setSendClosure(OVInputSendClosure closure) override { m_sendClosure = std::move(closure); }
    OVInputLayoutMode layoutMode() const override { return OVInputLayoutMode::fixeSizeKeyboard; }

protected:
    std::optional<OVInputSendClosure> m_sendClosure;
};
