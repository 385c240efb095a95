// What the system itself draws around a screen and the headless platform only models: the
// navigation bar's background, hairline, title, bar buttons and search field, the accessory
// marks of table cells (checkmark, disclosure chevron) and the dots of page controls. Before a picture is
// taken, addChrome() gives each such bar and cell views that draw it, as the system would, so that the
// picture and the gallery's checks see them in their place among the screen's views.
//
// Chrome views carry the accessibility identifier kChromeIdentifier; adding chrome again
// replaces them. Main thread.
#pragma once

#include <memory>

#include "platform/ui/controllers/UIViewController.hpp"

namespace gallery {

inline constexpr const char* kChromeIdentifier = "gallery.chrome";
// The navigation bar's title, which the system cuts short with an ellipsis when it is too long.
inline constexpr const char* kTruncatingChromeIdentifier = "gallery.chrome.truncating";

// Adds the chrome of every navigation controller under `root` (children and what they
// present) and of every table cell in `view`'s tree.
void addChrome(const std::shared_ptr<pf::UIViewController>& root, const std::shared_ptr<pf::UIView>& view);

}  // namespace gallery
