#include "Merrow/content/OVSimpleObject.hpp"

OVSimpleObject::OVSimpleObject(std::string id, std::optional<std::string> title,
                               std::optional<std::string> subtitle, std::optional<pf::UIImage> image,
                               std::optional<pf::Url> imageUrl, std::optional<std::string> nfbAccessibilityId)
    : title(std::move(title)),
      subtitle(std::move(subtitle)),
      image(std::move(image)),
      imageUrl(std::move(imageUrl)),
      id(std::move(id)),
      nfbAccessibilityId(std::move(nfbAccessibilityId)) {}

OVSimpleObject::OVSimpleObject(const NFBSimpleObject& simpleObject)
    : title(simpleObject.title),
      subtitle(simpleObject.subtitle),
      image(simpleObject.image),
      imageUrl(simpleObject.imageUrl),
      id(simpleObject.id),
      associatedObject(simpleObject.associatedObject),
      nfbAccessibilityId(simpleObject.nfbAccessibilityId) {}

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
        item->imageUrl = pf::Url::parse(*url);
    }
    item->title = textMember(json, "title");
    item->subtitle = textMember(json, "subtitle");
    return item;
}

bool OVSimpleObject::hasImage() const {
    return image.has_value() || imageUrl.has_value();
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
    auto converted = std::make_shared<NFBSimpleObject>("");
    converted->title = item.title;
    converted->subtitle = item.subtitle;
    converted->image = item.image;
    converted->imageUrl = item.imageUrl;
    converted->id = item.id;
    converted->associatedObject = item.associatedObject;
    converted->nfbAccessibilityId = item.nfbAccessibilityId;
    return converted;
}

}  // namespace ov
