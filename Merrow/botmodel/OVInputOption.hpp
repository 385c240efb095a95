// An option the host supplies for an input whose options are dynamic.
//
// The host builds options in its answer to a request for dynamic options; the input records
// copy `imageUrl`, `itemTitle`, `itemSubtitle` and `itemValue` (stored as the JSON text of
// {"value": itemValue}); the option's own `id`, drawn at construction, is not carried over.
// Plain values; main thread.
#pragma once

#include <optional>
#include <string>

#include "platform/runtime/Value.hpp"

// The payload of an option: a text or a boolean.
class OVInputOptionItemValueType {
public:
    static OVInputOptionItemValueType string(std::string text);
    static OVInputOptionItemValueType boolean(bool flag);

    // The payload as a value: a string or a boolean.
    const pf::Value& value() const { return m_payload; }

private:
    explicit OVInputOptionItemValueType(std::string text) : m_payload(std::move(text)) {}
    explicit OVInputOptionItemValueType(bool flag) : m_payload(flag) {}
    pf::Value m_payload;
};

class OVInputOption {
public:
    OVInputOption(std::string itemTitle, std::optional<std::string> itemSubtitle,
                  std::optional<std::string> imageUrl, const OVInputOptionItemValueType& itemValue);

    std::string id;  // a new MerrowObjectID()
    std::string itemTitle;
    std::optional<std::string> itemSubtitle;
    std::optional<std::string> imageUrl;
    pf::Value itemValue;  // always a string or a boolean
};
