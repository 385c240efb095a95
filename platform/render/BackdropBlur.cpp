#include "platform/render/BackdropBlur.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pf::render {

namespace {

// Frosted-glass blur of the pixels [x0, x0+w) × [y0, y0+h) of `data`, by about `radiusPx`
// pixels. The region is averaged down by a factor that grows with the radius, blurred there
// with three box passes each way (close to a Gaussian) and drawn back up with bilinear
// filtering, so the cost stays near two passes over the region.
void backdropBlurPixels(unsigned char* data, int stride, int x0, int y0, int w, int h, double radiusPx) {
    const int factor = std::clamp(static_cast<int>(radiusPx / 4), 1, 8);
    const int sw = (w + factor - 1) / factor;
    const int sh = (h + factor - 1) / factor;
    std::vector<float> small(static_cast<std::size_t>(sw) * sh * 4, 0.0f);
    for (int sy = 0; sy < sh; ++sy) {
        for (int sx = 0; sx < sw; ++sx) {
            float sum[4] = {0, 0, 0, 0};
            int count = 0;
            for (int y = sy * factor; y < std::min(h, (sy + 1) * factor); ++y) {
                const unsigned char* row = data + static_cast<std::ptrdiff_t>(y0 + y) * stride;
                for (int x = sx * factor; x < std::min(w, (sx + 1) * factor); ++x) {
                    const unsigned char* p = row + (x0 + x) * 4;
                    for (int c = 0; c < 4; ++c) {
                        sum[c] += p[c];
                    }
                    ++count;
                }
            }
            float* out = &small[(static_cast<std::size_t>(sy) * sw + sx) * 4];
            for (int c = 0; c < 4; ++c) {
                out[c] = sum[c] / static_cast<float>(count);
            }
        }
    }
    // One box pass along a line of `n` pixels `step` floats apart, edges held.
    const int k = std::max(1, static_cast<int>(std::lround(radiusPx / (2.0 * factor))));
    std::vector<float> line;
    auto boxPass = [&](float* first, int n, std::ptrdiff_t step) {
        line.assign(static_cast<std::size_t>(n) * 4, 0.0f);
        for (int c = 0; c < 4; ++c) {
            auto at = [&](int i) { return first[std::clamp(i, 0, n - 1) * step + c]; };
            float sum = 0;
            for (int i = -k; i <= k; ++i) {
                sum += at(i);
            }
            for (int i = 0; i < n; ++i) {
                line[static_cast<std::size_t>(i) * 4 + c] = sum / static_cast<float>(2 * k + 1);
                sum += at(i + k + 1) - at(i - k);
            }
        }
        for (int i = 0; i < n; ++i) {
            std::copy_n(&line[static_cast<std::size_t>(i) * 4], 4, first + i * step);
        }
    };
    for (int pass = 0; pass < 3; ++pass) {
        for (int sy = 0; sy < sh; ++sy) {
            boxPass(&small[static_cast<std::size_t>(sy) * sw * 4], sw, 4);
        }
        for (int sx = 0; sx < sw; ++sx) {
            boxPass(&small[static_cast<std::size_t>(sx) * 4], sh, static_cast<std::ptrdiff_t>(sw) * 4);
        }
    }
    for (int y = 0; y < h; ++y) {
        const double fy = std::clamp((y + 0.5) / factor - 0.5, 0.0, sh - 1.0);
        const int ya = static_cast<int>(fy);
        const int yb = std::min(ya + 1, sh - 1);
        const float ty = static_cast<float>(fy - ya);
        unsigned char* row = data + static_cast<std::ptrdiff_t>(y0 + y) * stride;
        for (int x = 0; x < w; ++x) {
            const double fx = std::clamp((x + 0.5) / factor - 0.5, 0.0, sw - 1.0);
            const int xa = static_cast<int>(fx);
            const int xb = std::min(xa + 1, sw - 1);
            const float tx = static_cast<float>(fx - xa);
            const float* p00 = &small[(static_cast<std::size_t>(ya) * sw + xa) * 4];
            const float* p01 = &small[(static_cast<std::size_t>(ya) * sw + xb) * 4];
            const float* p10 = &small[(static_cast<std::size_t>(yb) * sw + xa) * 4];
            const float* p11 = &small[(static_cast<std::size_t>(yb) * sw + xb) * 4];
            unsigned char* out = row + (x0 + x) * 4;
            for (int c = 0; c < 4; ++c) {
                const float top = p00[c] + (p01[c] - p00[c]) * tx;
                const float bottom = p10[c] + (p11[c] - p10[c]) * tx;
                out[c] =
                    static_cast<unsigned char>(std::clamp(std::lround(top + (bottom - top) * ty), 0L, 255L));
            }
        }
    }
}

// Whether every pixel of the region is the same four bytes. The blur of such a region is the
// region itself: every average of equal values is that value, exactly, in float.
bool backdropIsOneColour(const unsigned char* data, int stride, int x0, int y0, int w, int h) {
    const unsigned char* first = data + static_cast<std::ptrdiff_t>(y0) * stride + x0 * 4;
    for (int x = 1; x < w; ++x) {
        if (std::memcmp(first + x * 4, first, 4) != 0) {
            return false;
        }
    }
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
    for (int y = 1; y < h; ++y) {
        if (std::memcmp(first + static_cast<std::ptrdiff_t>(y) * stride, first, rowBytes) != 0) {
            return false;
        }
    }
    return true;
}

// A region blurred lately: where it was in the frame, what lay there and what its blur gave;
// or, for a region found to be of one colour, that colour.
struct KeptBackdrop {
    int x = 0, y = 0, w = 0, h = 0;
    double radiusPx = 0;
    bool oneColour = false;
    unsigned char colour[4] = {0, 0, 0, 0};
    std::vector<unsigned char> before;
    std::vector<unsigned char> after;
    std::uint64_t used = 0;

    bool sameRegion(int ox, int oy, int ow, int oh, double oradius) const {
        return x == ox && y == oy && w == ow && h == oh && radiusPx == oradius;
    }
};

// At most this many regions, and regions of at most this many bytes, are kept (a full screen
// at scale 3 is about 10 MB).
constexpr std::size_t kKeptBackdrops = 4;
constexpr std::size_t kKeptBackdropMaxBytes = 16u << 20;

struct BackdropBlurState {
    bool shortcuts = true;
    BackdropBlur::Counts counts;
    std::vector<KeptBackdrop> kept;
    std::uint64_t clock = 0;
};

BackdropBlurState& backdropState() {
    thread_local BackdropBlurState state;
    return state;
}

void copyRegionOut(const unsigned char* data, int stride, int x0, int y0, int w, int h,
                   std::vector<unsigned char>& into) {
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
    into.resize(rowBytes * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        std::memcpy(into.data() + rowBytes * static_cast<std::size_t>(y),
                    data + static_cast<std::ptrdiff_t>(y0 + y) * stride + x0 * 4, rowBytes);
    }
}

// Whether the pixels [x0, x0+w) × [y0, y0+h) of `data` are those of `kept` (rows `keptStride`
// bytes apart) from its pixel (kx, ky).
bool regionEquals(const unsigned char* data, int stride, int x0, int y0, int w, int h,
                  const std::vector<unsigned char>& kept, std::size_t keptStride, int kx, int ky) {
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
    for (int y = 0; y < h; ++y) {
        if (std::memcmp(kept.data() + keptStride * static_cast<std::size_t>(ky + y) + kx * 4,
                        data + static_cast<std::ptrdiff_t>(y0 + y) * stride + x0 * 4, rowBytes) != 0) {
            return false;
        }
    }
    return true;
}

// The kept region at that place of the frame, or the place to keep a new one in (that of the
// least recently used one once there are enough).
// The kept entry for a region (the one kept for it, a free one, or the least recently used),
// placed at the region and marked used; its pixels are the caller's to fill.
std::vector<KeptBackdrop>::iterator keptSlot(BackdropBlurState& state, int x, int y, int w, int h,
                                             double radiusPx, bool oneColour) {
    auto slot = std::find_if(state.kept.begin(), state.kept.end(),
                             [&](const KeptBackdrop& k) { return k.sameRegion(x, y, w, h, radiusPx); });
    if (slot == state.kept.end()) {
        slot = state.kept.size() < kKeptBackdrops
                   ? state.kept.emplace(state.kept.end())
                   : std::min_element(
                         state.kept.begin(), state.kept.end(),
                         [](const KeptBackdrop& a, const KeptBackdrop& b) { return a.used < b.used; });
    }
    slot->x = x;
    slot->y = y;
    slot->w = w;
    slot->h = h;
    slot->radiusPx = radiusPx;
    slot->oneColour = oneColour;
    slot->used = ++state.clock;
    return slot;
}

}  // namespace

void BackdropBlur::blur(unsigned char* data, int stride, const Region& region, double radiusPx) {
    const int x0 = region.x0, y0 = region.y0, w = region.w, h = region.h;
    if (w <= 0 || h <= 0) {
        return;
    }
    auto& state = backdropState();
    if (!state.shortcuts) {
        backdropBlurPixels(data, stride, x0, y0, w, h, radiusPx);
        ++state.counts.blurred;
        return;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
    const std::size_t bytes = rowBytes * static_cast<std::size_t>(h);
    if (backdropIsOneColour(data, stride, x0, y0, w, h)) {
        ++state.counts.skipped;
        // Kept too, so that a part of the frame drawn later knows what lies behind it.
        auto kept = keptSlot(state, region.frameX, region.frameY, w, h, radiusPx, true);
        std::memcpy(kept->colour, data + static_cast<std::ptrdiff_t>(y0) * stride + x0 * 4, 4);
        return;
    }
    auto same = std::find_if(state.kept.begin(), state.kept.end(), [&](const KeptBackdrop& k) {
        return k.sameRegion(region.frameX, region.frameY, w, h, radiusPx);
    });
    if (same != state.kept.end() && !same->oneColour &&
        regionEquals(data, stride, x0, y0, w, h, same->before, rowBytes, 0, 0)) {
        for (int y = 0; y < h; ++y) {
            std::memcpy(data + static_cast<std::ptrdiff_t>(y0 + y) * stride + x0 * 4,
                        same->after.data() + rowBytes * static_cast<std::size_t>(y), rowBytes);
        }
        same->used = ++state.clock;
        ++state.counts.reused;
        return;
    }
    if (2 * bytes > kKeptBackdropMaxBytes) {
        if (same != state.kept.end()) {
            state.kept.erase(same);  // what it kept lies there no more
        }
        backdropBlurPixels(data, stride, x0, y0, w, h, radiusPx);
        ++state.counts.blurred;
        return;
    }
    same = keptSlot(state, region.frameX, region.frameY, w, h, radiusPx, false);
    copyRegionOut(data, stride, x0, y0, w, h, same->before);
    backdropBlurPixels(data, stride, x0, y0, w, h, radiusPx);
    copyRegionOut(data, stride, x0, y0, w, h, same->after);
    ++state.counts.blurred;
}

bool BackdropBlur::blurPart(unsigned char* data, int stride, const Region& part, const FrameRect& whole,
                            double radiusPx) {
    if (part.w <= 0 || part.h <= 0) {
        return true;
    }
    auto& state = backdropState();
    if (!state.shortcuts || part.frameX < whole.x || part.frameY < whole.y ||
        part.frameX + part.w > whole.x + whole.w || part.frameY + part.h > whole.y + whole.h) {
        return false;
    }
    auto kept = std::find_if(state.kept.begin(), state.kept.end(), [&](const KeptBackdrop& k) {
        return k.sameRegion(whole.x, whole.y, whole.w, whole.h, radiusPx);
    });
    if (kept == state.kept.end()) {
        return false;
    }
    const int kx = part.frameX - whole.x;
    const int ky = part.frameY - whole.y;
    if (kept->oneColour) {
        // The whole region was one colour, and what lies in the part still is: its blur is
        // the colour as it stands.
        const unsigned char* first = data + static_cast<std::ptrdiff_t>(part.y0) * stride + part.x0 * 4;
        if (std::memcmp(first, kept->colour, 4) != 0 ||
            !backdropIsOneColour(data, stride, part.x0, part.y0, part.w, part.h)) {
            return false;
        }
        kept->used = ++state.clock;
        ++state.counts.skipped;
        return true;
    }
    const std::size_t keptStride = static_cast<std::size_t>(whole.w) * 4;
    if (!regionEquals(data, stride, part.x0, part.y0, part.w, part.h, kept->before, keptStride, kx, ky)) {
        return false;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(part.w) * 4;
    for (int y = 0; y < part.h; ++y) {
        std::memcpy(data + static_cast<std::ptrdiff_t>(part.y0 + y) * stride + part.x0 * 4,
                    kept->after.data() + keptStride * static_cast<std::size_t>(ky + y) + kx * 4, rowBytes);
    }
    kept->used = ++state.clock;
    ++state.counts.reused;
    return true;
}

void BackdropBlur::setShortcutsEnabled(bool enabled) {
    auto& state = backdropState();
    state.shortcuts = enabled;
    if (!enabled) {
        state.kept.clear();
    }
}

bool BackdropBlur::shortcutsEnabled() {
    return backdropState().shortcuts;
}

BackdropBlur::Counts BackdropBlur::counts() {
    return backdropState().counts;
}

}  // namespace pf::render
