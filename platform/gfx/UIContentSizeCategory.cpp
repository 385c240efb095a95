/*
 * Keeps the font size category in a ContentSizeSetting obtained from the service context. The
 * setter only stores the value, and the getter reads it back from there.
 */
#include "platform/gfx/UIContentSizeCategory.hpp"

#include "platform/runtime/ServiceContext.hpp"

namespace pf {

namespace {

struct ContentSizeSetting {
    UIContentSizeCategory category = UIContentSizeCategory::large;
};

}  // namespace

UIContentSizeCategory fontContentSizeCategory() {
    return ServiceContext::current().get<ContentSizeSetting>()->category;
}

void setFontContentSizeCategory(UIContentSizeCategory category) {
    ServiceContext::current().get<ContentSizeSetting>()->category = category;
}

}  // namespace pf
