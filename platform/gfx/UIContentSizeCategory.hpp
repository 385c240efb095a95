// The user's preferred text size and the application-wide current value.
//
// The categories are ordered from smallest to largest, so they compare with < and >=.
// The current category lives in the service context (tests reset it to `large`); it is read
// and written on the main thread. Whoever changes it (the application object) tells views
// through its own notification; this header only holds the value.
#pragma once

namespace pf {

enum class UIContentSizeCategory {
    extraSmall,
    small,
    medium,
    large,
    extraLarge,
    extraExtraLarge,
    extraExtraExtraLarge,
    accessibilityMedium,
    accessibilityLarge,
    accessibilityExtraLarge,
    accessibilityExtraExtraLarge,
    accessibilityExtraExtraExtraLarge,
};

// The category fonts are made for; `large` until set. Interim: gives way to the runtime's
// application-wide preferred category once that lands.
UIContentSizeCategory fontContentSizeCategory();
void setFontContentSizeCategory(UIContentSizeCategory category);

}  // namespace pf
