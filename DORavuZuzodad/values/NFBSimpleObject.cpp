/*
 * Builds a selectable item by moving its by-value arguments into the fields, and answers whether
 * it has an image.
 */
#include "DORavuZuzodad/values/NFBSimpleObject.hpp"

SimpleObjectFields::SimpleObjectFields(std::string id, std::optional<std::string> title,
                                       std::optional<std::string> subtitle, std::optional<pf::UIImage> image,
                                       std::optional<pf::Url> imageUrl,
                                       std::optional<std::string> nfbAccessibilityId)
    : title(std::move(title)),
      subtitle(std::move(subtitle)),
      image(std::move(image)),
      imageUrl(std::move(imageUrl)),
      id(std::move(id)),
      nfbAccessibilityId(std::move(nfbAccessibilityId)) {}

// The virtual counterpart of the fields' check: a subclass can override this one, while
// hasImageOrUrl() stays fixed.
bool NFBSimpleObject::hasImage() const {
    return hasImageOrUrl();
}
