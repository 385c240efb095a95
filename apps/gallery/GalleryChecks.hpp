// The checks every screen of the gallery passes, over its view trees and its picture:
//
// - textFits: no text is clipped or cut short: a label's text takes no more lines than the
//   label allows and no more height than it has, a text field's text or placeholder fits on
//   its one line (a field being edited scrolls its text instead), a text view that does not
//   scroll holds all its lines;
// - wordsFit: no text view is narrower than its longest word (words wider than half the
//   window count as half the window, since no view could hold them);
// - textStandsOut: no text is drawn in (nearly) the colour behind it, read from the picture;
// - insideWindow: every visible view lies inside the window, once cut to the ancestors that
//   clip it or scroll it.
//
// A fault is one sentence naming the check, the view (type, text, frame on screen) and the
// numbers. Texts that a screen deliberately cuts short are named in `mayTruncate`. Stateless;
// main thread.
#pragma once

#include <string>
#include <vector>

#include "apps/gallery/GalleryPicture.hpp"

namespace gallery {

struct CheckOptions {
    // Texts (whole, as the view holds them) that their view shows cut short on purpose.
    std::vector<std::string> mayTruncate;
};

std::vector<std::string> checkScreen(const std::vector<Surface>& surfaces, const pf::UIImage& picture,
                                     const CheckOptions& options = {});

}  // namespace gallery
