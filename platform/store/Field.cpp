/*
 * Builds field declarations and produces the default value of a field for a new record. Each
 * factory sets the name and kind, then fills in a constant or a generator where the kind needs
 * one, and makeDefault() later picks between the two. A field given neither, such as an optional
 * string or a link, keeps std::monostate as its constant and so starts as none.
 */
#include "platform/store/Field.hpp"

#include "platform/runtime/Error.hpp"

namespace pf {

const char* fieldKindName(FieldKind kind) {
    switch (kind) {
        case FieldKind::String:
            return "String";
        case FieldKind::OptionalString:
            return "String?";
        case FieldKind::Bool:
            return "Bool";
        case FieldKind::Int64:
            return "Int64";
        case FieldKind::Double:
            return "Double";
        case FieldKind::Date:
            return "Date";
        case FieldKind::Link:
            return "Link";
        case FieldKind::List:
            return "List";
    }
    return "?";
}

Field Field::string(std::string name, std::string defaultValue) {
    Field f(std::move(name), FieldKind::String);
    f.m_constant = std::move(defaultValue);
    return f;
}

Field Field::string(std::string name, std::function<std::string()> makeDefault) {
    // An empty std::function would otherwise throw only when the first default is made, far from
    // the faulty declaration.
    precondition(static_cast<bool>(makeDefault), "Field::string: the default maker is empty");
    Field f(std::move(name), FieldKind::String);
    f.m_generator = [make = std::move(makeDefault)]() -> StoredValue { return make(); };
    return f;
}

Field Field::optionalString(std::string name) {
    return Field(std::move(name), FieldKind::OptionalString);
}

Field Field::boolean(std::string name, bool defaultValue) {
    Field f(std::move(name), FieldKind::Bool);
    f.m_constant = defaultValue;
    return f;
}

Field Field::int64(std::string name, std::int64_t defaultValue) {
    Field f(std::move(name), FieldKind::Int64);
    f.m_constant = defaultValue;
    return f;
}

Field Field::real(std::string name, double defaultValue) {
    Field f(std::move(name), FieldKind::Double);
    f.m_constant = defaultValue;
    return f;
}

Field Field::date(std::string name, std::function<double()> makeDefault) {
    precondition(static_cast<bool>(makeDefault), "Field::date: the default maker is empty");
    Field f(std::move(name), FieldKind::Date);
    // The value is stored as a plain double, the same alternative real() uses, so only the field's
    // kind tells a date from a number.
    f.m_generator = [make = std::move(makeDefault)]() -> StoredValue { return make(); };
    return f;
}

Field Field::link(std::string name, std::string targetType) {
    Field f(std::move(name), FieldKind::Link);
    f.m_target = std::move(targetType);
    return f;
}

Field Field::list(std::string name, std::string targetType) {
    Field f(std::move(name), FieldKind::List);
    f.m_target = std::move(targetType);
    // The empty list must be set explicitly: AnyList reads the slot with std::get<RecordList>,
    // which throws on std::monostate.
    f.m_constant = RecordList{};
    return f;
}

Field Field::deep() const {
    precondition(isRelation(), "Field::deep: only links and lists can be deep");
    // The receiver stays unchanged, so callers must use the returned copy.
    Field copy = *this;
    copy.m_deep = true;
    return copy;
}

StoredValue Field::makeDefault() const {
    // A generator wins over the constant and runs anew on each call, so two records can get
    // different values.
    if (m_generator) {
        return m_generator();
    }
    return m_constant;
}

}  // namespace pf
