// The text layouts made lately, found by everything that decides them (the text, its fonts,
// colours and runs, alignment, wrapping width and line limit), so that a text measured for
// layout and drawn in every frame is laid out once. A layout does not change once made, and
// the fonts of a process are fixed, so a kept layout stays right; the cache holds at most
// kCapacity layouts and drops the least recently used first.
//
// One cache per thread (pango is used on the main thread only); the layouts are shared, so one
// given out stays valid after the cache drops it.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/render/PangoTextLayout.hpp"
#include "platform/render/TextLayoutSpec.hpp"

namespace pf::render {

class TextLayoutCache {
public:
    static constexpr std::size_t kCapacity = 2048;

    // The layout of `spec`, made now or kept from before.
    static std::shared_ptr<const PangoTextLayout> layout(const TextLayoutSpec& spec);

    // What the cache did so far on this thread, for tests and benchmarks.
    struct Counts {
        std::size_t made = 0;
        std::size_t found = 0;
    };
    static Counts counts();
    static std::size_t size();
};

}  // namespace pf::render
