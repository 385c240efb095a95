#include "platform/gfx/UIContentSizeCategory.hpp"

#include "platform/runtime/ServiceContext.hpp"

namespace pf {

namespace {

struct ContentSizeSetting {
    UIContentSizeCategory category = UIContentSizeCategory::large;
};

}  // namespace

UIContentSizeCategory preferredContentSizeCategory() {
    return ServiceContext::current().get<ContentSizeSetting>()->category;
}

void setPreferredContentSizeCategory(UIContentSizeCategory category) {
    ServiceContext::current().get<ContentSizeSetting>()->category = category;
}

}  // namespace pf
