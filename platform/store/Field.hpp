// The declaration of one field of a record type: its name, kind, default and, for links and
// lists, the name of the target type.
//
// A default is either a constant or a function called for each new record (a fresh id, the
// time of creation). A link or list field declared `deep()` makes a change of any record it
// reaches count as a change of the record that holds it; this is the "what counts as
// modifying what" relation that change notifications follow. Immutable once declared.
#pragma once

#include <functional>
#include <string>

#include "platform/store/FieldValue.hpp"

namespace pf {

class Field {
public:
    static Field string(std::string name, std::string defaultValue = {});
    static Field string(std::string name, std::function<std::string()> makeDefault);
    static Field optionalString(std::string name);
    static Field boolean(std::string name, bool defaultValue = false);
    static Field int64(std::string name, std::int64_t defaultValue = 0);
    static Field real(std::string name, double defaultValue = 0);
    static Field date(std::string name, std::function<double()> makeDefault);
    static Field link(std::string name, std::string targetType);
    static Field list(std::string name, std::string targetType);

    // Changes of the records this link or list reaches count as changes of the holder.
    Field deep() const;

    const std::string& name() const { return m_name; }
    FieldKind kind() const { return m_kind; }
    const std::string& targetType() const { return m_target; }
    bool isDeep() const { return m_deep; }
    bool isRelation() const { return m_kind == FieldKind::Link || m_kind == FieldKind::List; }

    // A new record's value of this field.
    StoredValue makeDefault() const;

private:
    Field(std::string name, FieldKind kind) : m_name(std::move(name)), m_kind(kind) {}

    std::string m_name;
    FieldKind m_kind;
    std::string m_target;
    bool m_deep = false;
    StoredValue m_constant;
    std::function<StoredValue()> m_generator;
};

}  // namespace pf
