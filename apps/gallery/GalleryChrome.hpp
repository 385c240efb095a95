// What the system itself draws around a screen and the platform's views do not: the search
// field under a navigation bar, the accessory marks of table cells (checkmark, disclosure
// chevron), the dots of page controls and the keys on the keyboard's panel. (The bars, their
// items and the keyboard's panel are the platform's own views.) Before a picture is taken,
// addChrome() gives each such bar, cell and panel views that draw it, as the system would, so
// that the picture and the gallery's checks see them in their place among the screen's views.
//
// Chrome views carry the accessibility identifier kChromeIdentifier; adding chrome again
// replaces them. Main thread.
#pragma once

#include <memory>

#include "platform/ui/controllers/UIViewController.hpp"

namespace gallery {

inline constexpr const char* kChromeIdentifier = "gallery.chrome";

// Adds the chrome of every navigation controller under `root` (children and what they
// present), of every table cell in `view`'s tree and, when `view` is a window, of its keyboard
// panel.
void addChrome(const std::shared_ptr<pf::UIViewController>& root, const std::shared_ptr<pf::UIView>& view);

}  // namespace gallery
