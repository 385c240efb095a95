// One selectable item of the chat: an option of a choice input, a button, a list or
// collection entry, a tag, a side of a yes/no question, and the items that boolean and
// multiple-choice answers carry.
//
// Every field is optional and settable. Items are shared by reference (std::shared_ptr): a
// copied message content refers to the same items. The item converts one to one to and from
// the form builder's NFBSimpleObject (the tag picker is built on the form builder's), sharing
// the image and the payload. Inside a message's content and answer texts an item is written
// by toJson() and read back by initWithJson(). Main thread.
#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>

#include "DORavuZuzodad/values/NFBSimpleObject.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/runtime/NSObject.hpp"
#include "platform/runtime/Value.hpp"
#include "platform/values/Url.hpp"

class OVSimpleObject : public pf::NSObject, public SimpleObjectFields {
public:
    // An item with every field absent.
    OVSimpleObject() = default;
    // The item `id` with the given texts and images; `associatedObject` stays empty.
    using SimpleObjectFields::SimpleObjectFields;
    // init(simpleObject:): the seven fields of the form builder's item; the image and the
    // payload are shared with it.
    explicit OVSimpleObject(const NFBSimpleObject& simpleObject);

    // init(json:): the item of a JSON object written by toJson(): "id" (else "??"),
    // "imageUrl" (dropped when it is not a link), "title" and "subtitle", each taken only when
    // it is a text. Never fails.
    static std::shared_ptr<OVSimpleObject> initWithJson(const pf::Object& json);

    // True when `image` or `imageUrl` is present.
    virtual bool hasImage() const;

    // The item's JSON object: "id", "imageUrl", "title" and "subtitle", each only when present.
    // The image, the payload and the accessibility id are not written.
    pf::Object toJson() const;
};

namespace ov {

// NFBSimpleObject.init(ovSimpleObject:): the form builder's item with the seven fields of
// `item`; its id is absent when the item has none.
std::shared_ptr<NFBSimpleObject> initWithOvSimpleObject(const OVSimpleObject& item);

}  // namespace ov
