// The images of the chat's input bars and pickers; an absent image shows none.
//
// A plain mutable holder; main thread.
#pragma once

#include <optional>

#include "platform/gfx/UIImage.hpp"

class OVInputChatAppearanceOption {
public:
    std::optional<pf::UIImage> inputTextContainer;
    std::optional<pf::UIImage> negativeSendIcon;
    std::optional<pf::UIImage> positiveSendIcon;
    std::optional<pf::UIImage> searchIcon;
    std::optional<pf::UIImage> sendIcon;
};
