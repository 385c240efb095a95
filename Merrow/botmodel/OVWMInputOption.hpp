// One offered answer of an input definition (it has no id of its own).
//
// `titleId` and `subtitleId` name A/B text sets; `associatedValue` holds JSON text inside the
// string, an object whose "value" member is the option's value. Decoded with its input, then
// only read.
#pragma once

#include <optional>
#include <string>

#include "platform/runtime/Value.hpp"

class OVWMInputOption {
public:
    std::optional<std::string> imageUrl;
    std::optional<std::string> titleId;
    std::optional<std::string> subtitleId;
    std::optional<std::string> associatedValue;

    static OVWMInputOption decode(const pf::Value& object);
    pf::Value encode() const;
};
