// The frosted-glass blur of what lies behind a blur effect, done on a bitmap's pixels in place.
//
// Most frames blur the same pixels as the frame before (the screen's backdrop over a plain
// background, the same picture behind a panel), so the blur does no work for pixels that do
// not change: a region of one colour is left as it is (a blur of one colour is that colour,
// pixel for pixel), and the last few regions blurred are kept, with what lay behind them, so
// that the same pixels at the same place are given their blur again without computing it. What
// is drawn is the same with or without these shortcuts; `setShortcutsEnabled(false)` turns them
// off so that tests can compare.
//
// The kept regions are the drawing thread's own (one set per thread); main thread.
#pragma once

#include <cstddef>

namespace pf::render {

class BackdropBlur {
public:
    // Blurs the 32-bit pixels [x0, x0+w) × [y0, y0+h) of `data` (rows `stride` bytes apart,
    // four bytes a pixel, premultiplied) by about `radiusPx` pixels.
    static void blur(unsigned char* data, int stride, int x0, int y0, int w, int h, double radiusPx);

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
