// The form builder's selectable item: an entry of a choice list, a wheel column, a collection
// row or a tag picker.
//
// It carries an identifier, the texts and image to show, an image address, a payload of the
// code that made it and an accessibility identifier; every field is optional and settable.
// Items are shared by reference (std::shared_ptr) and compare by identity. The image and the
// payload are handles: copying them shares the same image and the same payload object.
// Main thread, like the screens that show items.
#pragma once

#include <any>
#include <optional>
#include <string>

#include "platform/gfx/UIImage.hpp"
#include "platform/runtime/NSObject.hpp"
#include "platform/values/Url.hpp"

// What a selectable item carries, here and in the chat's own item that converts one to one
// to this one: copying it copies every field, sharing the image and the payload.
struct SimpleObjectFields {
    // Every field absent.
    SimpleObjectFields() = default;
    // The item `id` with the given texts and images; `associatedObject` starts empty.
    explicit SimpleObjectFields(std::string id, std::optional<std::string> title = std::nullopt,
                                std::optional<std::string> subtitle = std::nullopt,
                                std::optional<pf::UIImage> image = std::nullopt,
                                std::optional<pf::Url> imageUrl = std::nullopt,
                                std::optional<std::string> nfbAccessibilityId = std::nullopt);

    std::optional<std::string> title;
    std::optional<std::string> subtitle;
    std::optional<pf::UIImage> image;
    std::optional<pf::Url> imageUrl;
    std::optional<std::string> id;
    // A payload of the caller's (the model object behind the item); empty when none.
    std::any associatedObject;
    std::optional<std::string> nfbAccessibilityId;

    // True when `image` or `imageUrl` is set.
    bool hasImageOrUrl() const { return image.has_value() || imageUrl.has_value(); }
};

class NFBSimpleObject : public pf::NSObject, public SimpleObjectFields {
public:
    // The item `id` with the given texts and images; `associatedObject` starts empty.
    using SimpleObjectFields::SimpleObjectFields;
    NFBSimpleObject() = delete;

    // True when `image` or `imageUrl` is set.
    virtual bool hasImage() const;
};
