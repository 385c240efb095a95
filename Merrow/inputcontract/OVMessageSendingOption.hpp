// The send effects chosen for one user message: a background effect, a foreground effect and
// at most one keyboard type (in `messageType`, `none` by default; only `none` and `keyboard`
// are put there). Made by the send-options screen, handed to the conversation screen through
// an input's send closure (shared ownership), never stored itself. Main thread.
#pragma once

#include <optional>

#include "Merrow/inputcontract/BackgroundAnimation.hpp"
#include "Merrow/inputcontract/ForegroundAnimation.hpp"
#include "Merrow/inputcontract/OVMessageInputType.hpp"

class OVMessageSendingOption {
public:
    std::optional<BackgroundAnimation> backgroundAnimation;
    std::optional<ForegroundAnimation> foregroundAnimation;
    OVMessageInputType messageType;
};
