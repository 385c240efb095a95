// The host's own input screen, which a bot asks for by name ("showCustomController"): a short
// explanation, a text field, which takes the keys as the screen comes in, and a "Send" button
// that answers with the typed text. The conversation screen presents its controller and
// dismisses it once it has answered.
//
// Owned by the conversation screen while presented; main thread.
#pragma once

#include <memory>
#include <string>

#include "Merrow/chatinputs/OVCustomInputType.hpp"
#include "platform/ui/controllers/UIViewController.hpp"

namespace demo_host {

class HostInputScreen : public OVCustomInputType, public std::enable_shared_from_this<HostInputScreen> {
public:
    static constexpr const char* kSendTitle = "Send";
    static constexpr const char* kFieldIdentifier = "demo.hostInput.field";

    explicit HostInputScreen(std::string name);
    std::shared_ptr<pf::UIViewController> associatedController() override;

private:
    std::string m_name;
    std::shared_ptr<pf::UIViewController> m_controller;
};

}  // namespace demo_host
