// The base that host applications subclass for inputs of their own. The conversation screen
// asks its host delegate for one by name when an input announces "showCustomController",
// gives it its answer closure with setSendClosure(), and presents associatedController()
// modally; the subclass calls sendClosure() with the answer when the user is done.
//
// Owned by the conversation screen while its screen is presented. Main thread.
#pragma once

#include <memory>
#include <optional>

#include "Merrow/inputcontract/OVInputType.hpp"
#include "platform/runtime/NSObject.hpp"
#include "platform/ui/controllers/UIViewController.hpp"

class OVCustomInputType : public pf::NSObject, public OVInputType {
public:
    OVCustomInputType() = default;

    const std::optional<OVInputSendClosure>& sendClosure() const override { return m_sendClosure; }
    void setSendClosure(OVInputSendClosure closure) override { m_sendClosure = std::move(closure); }
    OVInputLayoutMode layoutMode() const override { return OVInputLayoutMode::fixeSizeKeyboard; }

    // The screen to present. Abstract: the base stops the program with "to be subclassed".
    virtual std::shared_ptr<pf::UIViewController> associatedController();

private:
    std::optional<OVInputSendClosure> m_sendClosure;
};
