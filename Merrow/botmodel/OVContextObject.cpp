/*
 * Converts context entries to and from a JSON object keyed by entry, and defines their equality
 * and hash. fromJSON() makes one entry per member, and ov::toJSON() goes the other way by nesting
 * each entry's own toJSON() under its key. The hash folds in the same four fields that equality
 * compares, so a field added to one belongs in the other.
 */
#include "Merrow/botmodel/OVContextObject.hpp"

#include <string_view>

namespace {

void combine(std::size_t& seed, std::size_t hash) {
    // The shifts make the result depend on order, so two equal hashes do not cancel out as they
    // would under a plain xor.
    seed ^= hash + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// A hash that agrees with pf::Value's ==, under which numbers are equal by value whatever
// their storage (18 and 18.0).
std::size_t hashOf(const pf::Value& value) {
    // Starting from the kind keeps null, an empty array and an empty object apart, since none of
    // them combines anything further.
    std::size_t seed = static_cast<std::size_t>(value.kind());
    switch (value.kind()) {
        case pf::Value::Kind::Null:
            break;
        case pf::Value::Kind::Bool:
            combine(seed, std::hash<bool>{}(*value.asBool()));
            break;
        case pf::Value::Kind::Number:
            // 18 and 18.0 both have an integral form and take this branch, so they hash alike; 2.5
            // has none and is hashed as a double.
            if (auto whole = value.asIntegral()) {
                combine(seed, std::hash<std::int64_t>{}(*whole));
            } else {
                combine(seed, std::hash<double>{}(*value.asNumber()));
            }
            break;
        case pf::Value::Kind::String:
            combine(seed, std::hash<std::string_view>{}(*value.stringPtr()));
            break;
        case pf::Value::Kind::Array:
            for (const pf::Value& item : *value.asArray()) {
                combine(seed, hashOf(item));
            }
            break;
        case pf::Value::Kind::Object:
            for (const auto& [key, member] : *value.asObject()) {
                combine(seed, std::hash<std::string_view>{}(key));
                combine(seed, hashOf(member));
            }
            break;
        case pf::Value::Kind::Host:
            // Hashes the object's address, not its contents.
            combine(seed, std::hash<const void*>{}(value.asHost()->object.get()));
            break;
    }
    return seed;
}

std::size_t hashOf(const std::optional<std::string>& text) {
    // Absent text gives 0; the + 1 moves a present text whose hash happens to be 0 off that value.
    return text ? std::hash<std::string_view>{}(*text) + 1 : 0;
}

}  // namespace

OVContextObject::OVContextObject(std::string key, pf::Value value, std::optional<std::string> base64,
                                 std::optional<std::string> formattedValue)
    : m_key(std::move(key)),
      m_value(std::move(value)),
      m_base64(std::move(base64)),
      m_formattedValue(std::move(formattedValue)) {}

pf::Object OVContextObject::toJSON() const {
    pf::Object entry;
    entry.emplace("value", m_value);
    // An absent text leaves its key out instead of writing null, and fromJSON() reads a missing
    // key back as absent.
    if (m_formattedValue) {
        entry.emplace("formattedValue", *m_formattedValue);
    }
    if (m_base64) {
        entry.emplace("base64", *m_base64);
    }
    return entry;
}

std::vector<OVContextObject> OVContextObject::fromJSON(const pf::Object& context) {
    std::vector<OVContextObject> entries;
    entries.reserve(context.size());
    const pf::Value emptyEntry = pf::Value::object();
    for (const auto& [key, member] : context) {
        // A member that is not an object still yields an entry: for {"age": 18} the key "age" is
        // kept, the bare 18 is dropped, and the look-ups below find nothing and use their
        // defaults.
        const pf::Value& entry = member.isObject() ? member : emptyEntry;
        const pf::Value* value = entry.find("value");
        const pf::Value* base64 = entry.find("base64");
        const pf::Value* formattedValue = entry.find("formattedValue");
        entries.emplace_back(key, value != nullptr ? *value : pf::Value(""),
                             base64 != nullptr ? base64->asString() : std::nullopt,
                             formattedValue != nullptr ? formattedValue->asString() : std::nullopt);
    }
    return entries;
}

std::size_t OVContextObject::hashValue() const {
    std::size_t seed = std::hash<std::string_view>{}(m_key);
    combine(seed, hashOf(m_value));
    combine(seed, hashOf(m_base64));
    combine(seed, hashOf(m_formattedValue));
    return seed;
}

bool operator==(const OVContextObject& a, const OVContextObject& b) {
    return a.m_key == b.m_key && a.m_value == b.m_value && a.m_base64 == b.m_base64 &&
           a.m_formattedValue == b.m_formattedValue;
}

namespace ov {

pf::Object toJSON(const std::vector<OVContextObject>& entries) {
    pf::Object context;
    for (const OVContextObject& entry : entries) {
        // The list may repeat a key but the object cannot, so the last entry with a key wins.
        context.insert_or_assign(entry.key(), pf::Value(entry.toJSON()));
    }
    return context;
}

}  // namespace ov
