/*
 * Keeps recently used text layouts per thread, so that equal specs are laid out once while their
 * entry lasts. A list owns the specs and layouts in order of use, and a hash index finds them
 * through pointers to those specs, hashed and compared by content. A hit moves its entry to the
 * front; a miss builds a layout and, at capacity, drops the entry at the back. Specs that compare
 * equal must also hash equal, so the hash and the comparison have to change together.
 */
#include "platform/render/TextLayoutCache.hpp"

#include <functional>
#include <list>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/runtime/Utf8.hpp"

namespace pf::render {

namespace {

void textLayoutHashMix(std::size_t& seed, std::size_t value) {
    // The old seed feeds into the new one, so the order in which values are mixed matters.
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <class T>
void textLayoutHashOf(std::size_t& seed, const T& value) {
    textLayoutHashMix(seed, std::hash<T>{}(value));
}

void textLayoutHashFont(std::size_t& seed, const TextFontSpec& font) {
    textLayoutHashOf(seed, font.family);
    textLayoutHashOf(seed, font.pointSize);
    textLayoutHashOf(seed, font.weight);
    textLayoutHashOf(seed, font.italic);
    textLayoutHashOf(seed, font.monospace);
}

void textLayoutHashColour(std::size_t& seed, const TextRgba& colour) {
    textLayoutHashOf(seed, colour.r);
    textLayoutHashOf(seed, colour.g);
    textLayoutHashOf(seed, colour.b);
    textLayoutHashOf(seed, colour.a);
}

struct TextLayoutSpecHash {
    std::size_t operator()(const TextLayoutSpec* spec) const {
        std::size_t seed = std::hash<std::u16string_view>{}(spec->text);
        textLayoutHashFont(seed, spec->font);
        textLayoutHashColour(seed, spec->color);
        // Underline colour and attachment size are left out of the hash; specs that differ only
        // there collide and sameRun tells them apart.
        for (const auto& run : spec->runs) {
            textLayoutHashOf(seed, run.location);
            textLayoutHashOf(seed, run.length);
            if (run.font) {
                textLayoutHashFont(seed, *run.font);
            }
            if (run.color) {
                textLayoutHashColour(seed, *run.color);
            }
            textLayoutHashOf(seed, run.underline);
        }
        textLayoutHashOf(seed, static_cast<int>(spec->alignment));
        // Hashes the effective wrap width, as the comparison does, with -1 standing for none.
        textLayoutHashOf(seed, PangoTextLayout::wrapWidth(*spec).value_or(-1.0));
        textLayoutHashOf(seed, spec->maxLines);
        return seed;
    }
};

bool sameRun(const TextRunSpec& a, const TextRunSpec& b) {
    return a.location == b.location && a.length == b.length && a.font == b.font && a.color == b.color &&
           a.underline == b.underline && a.underlineColor == b.underlineColor &&
           a.attachmentSize == b.attachmentSize;
}

struct TextLayoutSpecEqual {
    bool operator()(const TextLayoutSpec* a, const TextLayoutSpec* b) const {
        // The run counts are compared here, so the loop below can index both lists.
        if (!sameUtf16(a->text, b->text) || !(a->font == b->font) || !(a->color == b->color) ||
            a->alignment != b->alignment ||
            PangoTextLayout::wrapWidth(*a) != PangoTextLayout::wrapWidth(*b) || a->maxLines != b->maxLines ||
            a->runs.size() != b->runs.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a->runs.size(); ++i) {
            if (!sameRun(a->runs[i], b->runs[i])) {
                return false;
            }
        }
        return true;
    }
};

struct TextLayoutCacheState {
    // Most recently used first; the map's keys point into the list's specs.
    using Entry = std::pair<TextLayoutSpec, std::shared_ptr<const PangoTextLayout>>;
    // A list keeps its elements at fixed addresses when others come and go, which the index's
    // pointers rely on.
    std::list<Entry> order;
    std::unordered_map<const TextLayoutSpec*, std::list<Entry>::iterator, TextLayoutSpecHash,
                       TextLayoutSpecEqual>
        index;
    TextLayoutCache::Counts counts;
};

TextLayoutCacheState& textLayoutCacheState() {
    thread_local TextLayoutCacheState state;
    return state;
}

}  // namespace

std::shared_ptr<const PangoTextLayout> TextLayoutCache::layout(const TextLayoutSpec& spec) {
    auto& state = textLayoutCacheState();
    if (auto found = state.index.find(&spec); found != state.index.end()) {
        // Splicing relinks the node without copying it, so the key and iterator in the index stay
        // valid.
        state.order.splice(state.order.begin(), state.order, found->second);
        ++state.counts.found;
        return found->second->second;
    }
    // Built before anything is evicted, so a failure here leaves the cache unchanged.
    auto made = std::make_shared<const PangoTextLayout>(spec);
    ++state.counts.made;
    if (state.order.size() >= kCapacity) {
        // The index entry must go first, because erasing hashes the spec that pop_back destroys.
        // Callers still holding the evicted layout keep it alive.
        state.index.erase(&state.order.back().first);
        state.order.pop_back();
    }
    state.order.emplace_front(spec, made);
    // The key is the list's own copy; the caller's spec may be overwritten after the call.
    state.index.emplace(&state.order.front().first, state.order.begin());
    return made;
}

TextLayoutCache::Counts TextLayoutCache::counts() {
    // A copy of the calling thread's totals.
    return textLayoutCacheState().counts;
}

std::size_t TextLayoutCache::size() {
    return textLayoutCacheState().order.size();
}

}  // namespace pf::render
