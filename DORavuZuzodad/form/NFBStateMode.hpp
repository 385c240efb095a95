// The state of an editable form: creating a record (with the tag of the row to open first and
// whether return on the last field creates), showing one (editable or read-only), editing one,
// or no state yet. Two values are equal when they are the same case and, for creationMode,
// carry equal payloads. A plain value.
#pragma once

#include <optional>
#include <string>

class NFBStateMode {
public:
    enum class Kind { creationMode, readMode, readOnlyMode, editMode, none };

    static NFBStateMode creationMode(std::optional<std::string> tagToEdit, bool createWhenLastFieldIsReturn) {
        NFBStateMode mode(Kind::creationMode);
        mode.m_tagToEdit = std::move(tagToEdit);
        mode.m_createWhenLastFieldIsReturn = createWhenLastFieldIsReturn;
        return mode;
    }
    static NFBStateMode readMode() { return NFBStateMode(Kind::readMode); }
    static NFBStateMode readOnlyMode() { return NFBStateMode(Kind::readOnlyMode); }
    static NFBStateMode editMode() { return NFBStateMode(Kind::editMode); }
    static NFBStateMode none() { return NFBStateMode(Kind::none); }

    Kind kind() const { return m_kind; }
    bool isCreationMode() const { return m_kind == Kind::creationMode; }
    // The payload of creationMode (none and false for the other cases).
    const std::optional<std::string>& tagToEdit() const { return m_tagToEdit; }
    bool createWhenLastFieldIsReturn() const { return m_createWhenLastFieldIsReturn; }

    friend bool operator==(const NFBStateMode&, const NFBStateMode&) = default;

private:
    explicit NFBStateMode(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    std::optional<std::string> m_tagToEdit;
    bool m_createWhenLastFieldIsReturn = false;
};
