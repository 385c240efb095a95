// One notification as observers receive it: a name, an object, and a user-info map.
//
// `object` is whatever the poster attached (a sender, a number, nothing); `sender` is the
// identity of that object when it is a shared object, used by observers that filter on a
// sender. The payload readers below read the loosely typed values that notifications carry.
#pragma once

#include <any>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/geom/Geometry.hpp"

namespace pf {

using UserInfo = std::map<std::string, std::any, std::less<>>;

struct Notification {
    std::string name;
    std::any object;
    const void* sender = nullptr;
    UserInfo userInfo;

    // The user-info entry under `key`; none when absent.
    const std::any* info(std::string_view key) const;
};

// A number carried as double, float or any integer type; 0 for anything else.
CGFloat asCGFloat(const std::any& value);
// A text carried as std::string, std::string_view or const char*; none for anything else.
std::optional<std::string> asString(const std::any& value);

// The identity used to match senders: the address of the most-derived object.
template <class T>
const void* senderIdentity(const T* object) {
    if constexpr (std::is_polymorphic_v<T>) {
        return dynamic_cast<const void*>(object);
    } else {
        return static_cast<const void*>(object);
    }
}

}  // namespace pf
