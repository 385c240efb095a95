/*
 * Builds a record type and uses it to produce record states and handles. The constructor checks
 * the type, field and target names through isPlainIdentifier and notes where the key field sits;
 * the other methods only read what it stored. makeDefaultData makes a state that points back at
 * its type, and makeHandle wraps a state through the factory given at construction.
 */
#include "platform/store/RecordType.hpp"

#include <unordered_set>

#include "platform/runtime/Error.hpp"

namespace pf {

bool RecordType::isPlainIdentifier(std::string_view name) {
    if (name.empty() || name.size() > 64) {
        return false;
    }
    // Plain ASCII ranges, unlike std::isalpha, depend on no locale and accept a negative char, so
    // a byte of a UTF-8 sequence simply matches neither test.
    auto isAlpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (!isAlpha(name.front())) {
        return false;
    }
    for (char c : name) {
        if (!isAlpha(c) && !isDigit(c) && c != '_') {
            return false;
        }
    }
    // substr stops at the end of a short name, so "sqlite" compares unequal and passes, while
    // "sqlite_x" is rejected.
    return name.substr(0, 7) != "sqlite_";
}

RecordType::RecordType(std::string name, std::vector<Field> fields,
                       std::vector<std::string> ignoredProperties, HandleFactory factory)
    : m_name(std::move(name)),
      m_fields(std::move(fields)),
      m_ignored(std::move(ignoredProperties)),
      m_factory(std::move(factory)) {
    if (!isPlainIdentifier(m_name)) {
        fatal("RecordType: \"" + m_name + "\" is not a plain identifier");
    }
    std::unordered_set<std::string> seen;
    bool hasKey = false;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const Field& f = m_fields[i];
        if (!isPlainIdentifier(f.name())) {
            fatal("RecordType " + m_name + ": field \"" + f.name() + "\" is not a plain identifier");
        }
        if (!seen.insert(f.name()).second) {
            fatal("RecordType " + m_name + ": field \"" + f.name() + "\" is declared twice");
        }
        // Only the spelling of the target is checked here; Schema checks that the type exists,
        // once the whole list is known.
        if (f.isRelation() && !isPlainIdentifier(f.targetType())) {
            fatal("RecordType " + m_name + ": field \"" + f.name() + "\" names no plain target type");
        }
        if (f.name() == kPrimaryKey) {
            if (f.kind() != FieldKind::String) {
                fatal("RecordType " + m_name + ": the primary key \"id\" must be a String field");
            }
            m_primaryKey = i;
            hasKey = true;
        }
    }
    if (!hasKey) {
        fatal("RecordType " + m_name + ": no primary key field \"id\"");
    }
    // Has to follow the loop, because `seen` must hold every field name by now.
    for (const auto& ignored : m_ignored) {
        if (seen.count(ignored) != 0) {
            fatal("RecordType " + m_name + ": \"" + ignored + "\" is both a field and an ignored property");
        }
    }
    if (!m_factory) {
        fatal("RecordType " + m_name + ": no handle factory");
    }
}

std::optional<std::size_t> RecordType::fieldIndex(std::string_view name) const {
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name() == name) {
            return i;
        }
    }
    return std::nullopt;
}

std::shared_ptr<Record> RecordType::makeHandle(std::shared_ptr<RecordData> data) const {
    return m_factory(std::move(data));
}

// Values are pushed in field order, so values[i] belongs to fields()[i]. The state keeps a bare
// pointer to this type, which must stay at its address while the state uses it.
std::shared_ptr<RecordData> RecordType::makeDefaultData() const {
    auto data = makeRecordData();
    data->type = this;
    data->values.reserve(m_fields.size());
    for (const auto& f : m_fields) {
        data->values.push_back(f.makeDefault());
    }
    return data;
}

}  // namespace pf
