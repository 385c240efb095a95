// The sender of a displayed message: its id (messages of one sender share it), its name,
// its avatar and whether it is the device's user.
//
// A plain mutable object shared by reference between the displayed messages and the bubble
// list. Main thread.
#pragma once

#include <optional>
#include <string>

#include "Merrow/content/OVImage.hpp"
#include "platform/runtime/NSObject.hpp"

class OVChatUser : public pf::NSObject {
public:
    // Every field at its default: no id, no name, no avatar, not the device's user.
    OVChatUser() = default;
    OVChatUser(std::string id, std::string name, bool isCurrentUser,
               std::optional<OVImage> image = std::nullopt)
        : id(std::move(id)), name(std::move(name)), image(std::move(image)), isCurrentUser(isCurrentUser) {}

    std::optional<std::string> id;
    std::optional<std::string> name;
    std::optional<OVImage> image;
    bool isCurrentUser = false;
};
