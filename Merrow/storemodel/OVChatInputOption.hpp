// One option of a choice or host-controller input: an item the user can choose, and the
// value choosing it puts into the bot context (JSON text of an object whose "value" entry is
// the value). A store record; `associatedValueValue` is computed, never stored.
// Main thread.
#pragma once

#include <optional>
#include <string>

#include "platform/store/Record.hpp"

class OVChatInputOption : public pf::Record {
public:
    enum Field : std::size_t { kId, kImageUrl, kTitle, kSubtitle, kAssociatedValue, kDeleted };

    static const pf::RecordType& declaredType();
    OVChatInputOption() : Record(declaredType()) {}
    explicit OVChatInputOption(pf::RecordHandle handle) : Record(std::move(handle)) {}

    std::string id() const { return stringField(kId); }
    void setId(std::string v) { setStringField(kId, std::move(v)); }
    std::optional<std::string> imageUrl() const { return optionalStringField(kImageUrl); }
    void setImageUrl(std::optional<std::string> v) { setOptionalStringField(kImageUrl, std::move(v)); }
    std::optional<std::string> title() const { return optionalStringField(kTitle); }
    void setTitle(std::optional<std::string> v) { setOptionalStringField(kTitle, std::move(v)); }
    std::optional<std::string> subtitle() const { return optionalStringField(kSubtitle); }
    void setSubtitle(std::optional<std::string> v) { setOptionalStringField(kSubtitle, std::move(v)); }
    std::string associatedValue() const { return stringField(kAssociatedValue); }
    void setAssociatedValue(std::string v) { setStringField(kAssociatedValue, std::move(v)); }
    bool deleted() const { return boolField(kDeleted); }
    void setDeleted(bool v) { setBoolField(kDeleted, v); }
};
