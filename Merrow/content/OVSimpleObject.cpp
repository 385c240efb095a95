/*
 * Converts selectable items to and from JSON and the form builder's item. Both item types derive
 * from SimpleObjectFields, so that conversion copies the whole base at once, while JSON carries
 * four text fields one by one. A member that is missing or not a text reads as absent.
 */
#include "Merrow/content/OVSimpleObject.hpp"
#include "Merrow/botmodel/PictureAddress.hpp"

OVSimpleObject::OVSimpleObject(const NFBSimpleObject& simpleObject) : SimpleObjectFields(simpleObject) {}

namespace {

std::optional<std::string> textMember(const pf::Object& json, std::string_view key) {
    if (auto it = json.find(key); it != json.end()) {
        return it->second.asString();
    }
    return std::nullopt;
}

}  // namespace

std::shared_ptr<OVSimpleObject> OVSimpleObject::initWithJson(const pf::Object& json) {
    auto item = std::make_shared<OVSimpleObject>(textMember(json, "id").value_or("??"));
    if (auto url = textMember(json, "imageUrl")) {
        item->imageUrl = ov::pictureAddress(*url);
    }
    item->title = textMember(json, "title");
    item->subtitle = textMember(json, "subtitle");
    return item;
}

bool OVSimpleObject::hasImage() const {
    return hasImageOrUrl();
}

pf::Object OVSimpleObject::toJson() const {
    pf::Object json;
    if (id) {
        json["id"] = *id;
    }
    if (imageUrl) {
        json["imageUrl"] = imageUrl->absoluteString();
    }
    if (title) {
        json["title"] = *title;
    }
    if (subtitle) {
        json["subtitle"] = *subtitle;
    }
    return json;
}

namespace ov {

std::shared_ptr<NFBSimpleObject> initWithOvSimpleObject(const OVSimpleObject& item) {
    // The empty id is only a start value: the assignment below overwrites the whole base, so an
    // absent id ends up absent.
    auto converted = std::make_shared<NFBSimpleObject>("");
    static_cast<SimpleObjectFields&>(*converted) = item;
    return converted;
}

}  // namespace ov
