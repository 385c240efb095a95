// The user's preferred text size, ordered from smallest to largest.
//
// The preferred category belongs to the service context (default: large). Setting a
// different one posts kContentSizeCategoryDidChangeNotification on the default centre, with
// the new category (a ContentSizeCategory) under kContentSizeCategoryNewValueKey; fonts read
// the category when they are made. Main thread.
#pragma once

namespace pf {

// Unspecified sorts below every real category.
enum class ContentSizeCategory {
    Unspecified,
    ExtraSmall,
    Small,
    Medium,
    Large,
    ExtraLarge,
    ExtraExtraLarge,
    ExtraExtraExtraLarge,
    AccessibilityMedium,
    AccessibilityLarge,
    AccessibilityExtraLarge,
    AccessibilityExtraExtraLarge,
    AccessibilityExtraExtraExtraLarge,
};

inline constexpr const char* kContentSizeCategoryDidChangeNotification =
    "UIContentSizeCategoryDidChangeNotification";
inline constexpr const char* kContentSizeCategoryNewValueKey = "UIContentSizeCategoryNewValueKey";

bool isAccessibilityCategory(ContentSizeCategory category);

ContentSizeCategory preferredContentSizeCategory();
// Stores the category and, when it changed, posts the change notification.
void setPreferredContentSizeCategory(ContentSizeCategory category);

}  // namespace pf
