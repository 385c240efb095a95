// One option of a choice or host-controller input: an item the user can choose, and the
// value choosing it puts into the bot context (JSON text of an object whose "value" entry is
// the value). A store record; `associatedValueValue` is computed, never stored.
// Main thread.
#pragma once

#include <optional>
#include <string>

#include "platform/runtime/Value.hpp"
#include "platform/store/Record.hpp"
#include "platform/values/Url.hpp"

class OVInputOption;
class OVSimpleObject;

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

    // The "value" entry of `associatedValue`; none when the text is not a JSON object or has
    // no such entry.
    std::optional<pf::Value> associatedValueValue() const;
    // init(inputOption:): a new option, not in the store, from an option the host supplied: a
    // new MerrowObjectID() (not the host option's id), its texts and image address, and the
    // value text {"value": itemValue}.
    static std::shared_ptr<OVChatInputOption> initWithInputOption(const OVInputOption& inputOption);
    // The image address as a URL; none when absent or not a valid address.
    std::optional<pf::Url> getImageUrl() const;
    // The selectable item of the option: its id, title and subtitle, getImageUrl(), and the
    // value text itself (a std::string, not parsed) as the item's associatedObject.
    std::shared_ptr<OVSimpleObject> toSimpleObject() const;
};
