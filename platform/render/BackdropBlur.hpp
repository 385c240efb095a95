// The frosted-glass blur of what lies behind a blur effect, done on a bitmap's pixels in place.
//
// Most frames blur the same pixels as the frame before (the screen's backdrop over a plain
// background, the same picture behind a panel), so the blur does no work for pixels that do
// not change: a region of one colour is left as it is (a blur of one colour is that colour,
// pixel for pixel), and the last few regions blurred are kept, with what lay behind them, so
// that the same pixels at the same place are given their blur again without computing it. What
// is drawn is the same with or without these shortcuts; `setShortcutsEnabled(false)` turns them
// off so that tests can compare. Regions are kept by their place in the frame, so that a frame
// that redraws only a part of the window can give that part the blur the whole region had
// (blurPart), as long as what lies behind it is the same.
//
// The kept regions are the drawing thread's own (one set per thread); main thread.
#pragma once

#include <cstddef>

namespace pf::render {

class BackdropBlur {
public:
    // The 32-bit pixels [x0, x0+w) × [y0, y0+h) of a bitmap (four bytes a pixel,
    // premultiplied), which lie at (frameX, frameY) of the frame drawn (the bitmap may hold a
    // part of it, or be a group drawn inside it).
    struct Region {
        int x0 = 0;
        int y0 = 0;
        int w = 0;
        int h = 0;
        int frameX = 0;
        int frameY = 0;
    };
    // A rectangle of the frame's pixels.
    struct FrameRect {
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
    };

    // Blurs the region of `data` (rows `stride` bytes apart) by about `radiusPx` pixels.
    static void blur(unsigned char* data, int stride, const Region& region, double radiusPx);
    // Gives `part` of the frame region `whole` the pixels the blur of all of `whole` gives
    // there, when that is known: `whole` was blurred last with what lies in the part as it is
    // now (or was of one colour, as the part still is), and what lies outside the part has not
    // changed since. False when it is not known (nothing done): the part cannot be drawn
    // without the rest of the region.
    static bool blurPart(unsigned char* data, int stride, const Region& part, const FrameRect& whole,
                         double radiusPx);

    // Whether one-colour regions are skipped and blurred regions reused (on by default).
    static void setShortcutsEnabled(bool enabled);
    static bool shortcutsEnabled();

    // What the blurs on this thread did so far, for tests and benchmarks: regions blurred,
    // regions of one colour skipped, and regions given a blur kept from before.
    struct Counts {
        std::size_t blurred = 0;
        std::size_t skipped = 0;
        std::size_t reused = 0;
    };
    static Counts counts();
};

}  // namespace pf::render
