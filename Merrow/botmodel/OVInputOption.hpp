// An option the host supplies for an input whose options are dynamic.
//
// The host builds options in its answer to a request for dynamic options; the input records
// copy `imageUrl`, `itemTitle`, `itemSubtitle` and `itemValue` (stored as the JSON text of
// {"value": itemValue}); the option's own `id`, drawn at construction, is not carried over.
// Plain values; main thread.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "platform/runtime/Value.hpp"

// The payload of an option: a text or a boolean.
class OVInputOptionItemValueType {
public:
    static OVInputOptionItemValueType string(std::string text) {
        return OVInputOptionItemValueType(std::move(text));
    }
    static OVInputOptionItemValueType boolean(bool flag) { return OVInputOptionItemValueType(flag); }

    // The payload as a value: a string or a boolean.
    pf::Value value() const;

private:
    explicit OVInputOptionItemValueType(std::variant<std::string, bool> payload)
        : m_payload(std::move(payload)) {}
    std::variant<std::string, bool> m_payload;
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
