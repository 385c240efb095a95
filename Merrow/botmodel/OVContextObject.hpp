// One entry of a conversation's bot context: a value under a context key, with an optional
// Base64 text and an optional text shown to the user.
//
// In the stored context (a JSON object of context keys to entry objects) an entry is the
// object {"value": …, "formattedValue": …, "base64": …}, the two optional members only when
// present; the key is not inside it. Two entries are equal when their key, value, Base64 text
// and formatted value are equal, each compared on its own. Entries are plain values, built to
// carry context changes between the inputs, the engine, the host and the conversation
// record; used on the main thread.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Value.hpp"

class OVContextObject {
public:
    OVContextObject(std::string key, pf::Value value, std::optional<std::string> base64 = std::nullopt,
                    std::optional<std::string> formattedValue = std::nullopt);

    const std::string& key() const { return m_key; }
    const pf::Value& value() const { return m_value; }
    const std::optional<std::string>& base64() const { return m_base64; }
    const std::optional<std::string>& formattedValue() const { return m_formattedValue; }
    void setFormattedValue(std::optional<std::string> formattedValue) {
        m_formattedValue = std::move(formattedValue);
    }

    // The entry object: "value", then "formattedValue" and "base64" when present.
    pf::Object toJSON() const;

    // One entry per member of a context dictionary. A member that is not an object counts as
    // an empty entry object; a missing "value" becomes the empty text (JSON null stays null);
    // "base64" and "formattedValue" are taken only when they are strings. Never fails. The
    // order of the list is the dictionary's and carries no meaning.
    static std::vector<OVContextObject> fromJSON(const pf::Object& context);

    // Agrees with ==: equal entries have equal hashes.
    std::size_t hashValue() const;

    friend bool operator==(const OVContextObject& a, const OVContextObject& b);

private:
    std::string m_key;
    pf::Value m_value;
    std::optional<std::string> m_base64;
    std::optional<std::string> m_formattedValue;
};

namespace ov {

// The context dictionary of `entries`: each entry's object under its key; of two entries with
// the same key the later one wins.
pf::Object toJSON(const std::vector<OVContextObject>& entries);

}  // namespace ov

template <>
struct std::hash<OVContextObject> {
    std::size_t operator()(const OVContextObject& entry) const { return entry.hashValue(); }
};
