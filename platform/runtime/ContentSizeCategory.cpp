/*
 * Keeps the preferred text size in the service context and announces changes through the default
 * notification centre.
 */
#include "platform/runtime/ContentSizeCategory.hpp"

#include "platform/runtime/NotificationCenter.hpp"
#include "platform/runtime/ServiceContext.hpp"

namespace pf {

namespace {
struct ContentSizeSlot {
    ContentSizeCategory category = ContentSizeCategory::Large;
};
}  // namespace

// Relies on the enum's order: the accessibility sizes must stay last, starting with
// AccessibilityMedium.
bool isAccessibilityCategory(ContentSizeCategory category) {
    return category >= ContentSizeCategory::AccessibilityMedium;
}

ContentSizeCategory preferredContentSizeCategory() {
    return ServiceContext::current().get<ContentSizeSlot>()->category;
}

void setPreferredContentSizeCategory(ContentSizeCategory category) {
    auto slot = ServiceContext::current().get<ContentSizeSlot>();
    if (slot->category == category) {
        return;
    }
    // Stored before posting, so an observer that asks for the preferred category already gets the
    // new one.
    slot->category = category;
    NotificationCenter::defaultCenter()->post(kContentSizeCategoryDidChangeNotification, std::any(),
                                              UserInfo{{kContentSizeCategoryNewValueKey, category}});
}

}  // namespace pf
