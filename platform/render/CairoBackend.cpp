/*
 * Draws shapes, images, gradients, text, blurs and layers on a cairo image surface, either its own
 * or one over the caller's pixels. Drawing state lives both on cairo's stack and in m_states, and
 * the two are pushed and popped together. Image masks wait in m_masks, and paintMasked lays
 * drawings down through them; an open layer sets the outer masks aside until it ends. A transform
 * that cannot be inverted marks the state degenerate instead of reaching cairo, where an error
 * stays with the context. Converted bitmaps and the last pixel context are kept per thread.
 */
#include "platform/render/CairoBackend.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/render/BackdropBlur.hpp"
#include "platform/render/BitmapKeyedCache.hpp"
#include "platform/render/PangoTextLayout.hpp"
#include "platform/render/TextLayoutCache.hpp"
#include "platform/render/ThreadSpares.hpp"

namespace pf {

namespace {

// Non-finite input gives 0, so an infinite alpha draws nothing rather than drawing fully opaque.
double clamp01(double v) {
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

// Callers test this before handing coordinates to cairo, whose path and matrix calls do not refuse
// NaN or infinity by themselves.
bool finiteRect(const Rect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

// Straight RGBA bytes → a premultiplied ARGB32 cairo surface (the caller destroys it).
cairo_surface_t* surfaceFromBitmap(const Bitmap& bitmap) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        // The failed surface is still returned, so the caller has a reference to destroy in either
        // case.
        return surface;
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < bitmap.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < bitmap.width; ++x) {
            const std::uint8_t* p = bitmap.pixel(x, y);
            const std::uint32_t a = p[3];
            // Rounds c * a / 255 to the nearest integer: c = 200 with a = 128 gives 25727 / 255 =
            // 100. With c = 255 the result is exactly a, so a channel cannot exceed its alpha, as
            // premultiplied pixels require.
            auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            row[x] = (a << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
        }
    }
    // The pixels were written directly, so cairo has to be told before it next reads the surface.
    cairo_surface_mark_dirty(surface);
    return surface;
}

// Drops one surface reference at the end of the scope, early returns included. A pattern made from
// the surface holds its own reference and may outlive the holder.
struct SurfaceHolder {
    cairo_surface_t* surface;
    ~SurfaceHolder() { cairo_surface_destroy(surface); }
};

// A cairo surface owned by a cache entry.
struct OwnedSurface {
    cairo_surface_t* surface = nullptr;
    explicit OwnedSurface(cairo_surface_t* s) : surface(s) {}
    // Leaves the source null, so that its destructor does not destroy the surface a second time.
    OwnedSurface(OwnedSurface&& other) noexcept : surface(std::exchange(other.surface, nullptr)) {}
    OwnedSurface& operator=(OwnedSurface&& other) noexcept {
        // Swapping hands the old surface to the source object, whose destructor then releases it;
        // nothing is leaked when a cached value is replaced.
        std::swap(surface, other.surface);
        return *this;
    }
    ~OwnedSurface() {
        if (surface) {
            cairo_surface_destroy(surface);
        }
    }
};

// The premultiplied surfaces of the bitmaps drawn lately, at most this many bytes.
constexpr std::size_t kSurfaceCacheBytes = 64u << 20;

// surfaceFromBitmap() of `bitmap`, made once while the bitmap lives and its surface stays in
// the cache: images drawn in every frame are converted once. The caller destroys the returned
// reference.
cairo_surface_t* cachedSurface(const std::shared_ptr<const Bitmap>& bitmap) {
    thread_local render::BitmapKeyedCache<int, OwnedSurface> cache(kSurfaceCacheBytes);
    // The factory gives a value in every case, so `found` is not null. A value over the size limit
    // is held only until the next such one replaces it, and is converted again at each call.
    const OwnedSurface* found = cache.find(bitmap, 0, [&] {
        return std::optional(std::make_pair(OwnedSurface(surfaceFromBitmap(*bitmap)), bitmap->byteCount()));
    });
    // The extra reference keeps the surface alive for the caller even if a later lookup evicts its
    // cache entry.
    return cairo_surface_reference(found->surface);
}

// Places the image's pixel grid on `rect` in the current user space.
void placeImage(cairo_t* cr, const Rect& rect, int pixelWidth, int pixelHeight, ImagePlacement placement) {
    // After this the user space counts bitmap pixels. For a 100 × 50 bitmap on the rect (10, 20,
    // 200, 100), pixel (0, 0) lands at (10, 20) when upright, and otherwise at (10, 120) with rows
    // running towards smaller y. The size must not be zero, or cairo_scale would put the context
    // in error.
    const Rect r = rect.standardized();
    if (placement == ImagePlacement::upright) {
        cairo_translate(cr, r.origin.x, r.origin.y);
        cairo_scale(cr, r.size.width / pixelWidth, r.size.height / pixelHeight);
    } else {
        cairo_translate(cr, r.origin.x, r.origin.y + r.size.height);
        cairo_scale(cr, r.size.width / pixelWidth, -r.size.height / pixelHeight);
    }
}

}  // namespace

namespace {
constexpr std::size_t kCairoExpectedStateDepth = 32;

// The surface and cairo context over the caller's pixels that the last frame drew with, kept
// for the next frame over the same pixels (a window's texture is locked at the same address
// frame after frame): a context keeps the graphics states it has allocated, so a frame drawn
// with it saves and clips without allocating. One is kept per thread; a frame over other
// pixels replaces it.
struct KeptPixelContext {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    cairo_format_t format = CAIRO_FORMAT_INVALID;
    int originX = 0;
    int originY = 0;
    std::uint64_t reuses = 0;

    // The origin has to match because the device offset is set just once, when the surface is
    // made. The scale is left out: makeOver applies it anew for each frame, above the saved first
    // state. With `cr` null nothing matches, which is how a context in use by a backend is kept
    // from being handed out again.
    bool matches(const unsigned char* p, int w, int h, int s, cairo_format_t f, int x, int y) const {
        return cr && pixels == p && width == w && height == h && stride == s && format == f && originX == x &&
               originY == y;
    }
    // A null `cr` marks the slot as empty; the other fields may stay stale since matches() tests
    // `cr` first. The reuse count is kept.
    void release() {
        if (cr) {
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
        }
        cr = nullptr;
        surface = nullptr;
    }
    ~KeptPixelContext() { release(); }
};

// One slot for each thread, destroyed with whatever it holds when the thread ends.
KeptPixelContext& keptPixelContext() {
    thread_local KeptPixelContext kept;
    return kept;
}
}  // namespace

// Counts for the calling thread alone, as the slot is thread_local.
std::uint64_t CairoBackend::keptContextReuses() {
    return keptPixelContext().reuses;
}

// Returns null when cairo cannot make the surface, for example for a negative size. Grey drawings
// use the same 32-bit RGB pixels as opaque ones; the grey values are computed in makeImage.
std::unique_ptr<CairoBackend> CairoBackend::make(int pixelWidth, int pixelHeight, Format format,
                                                 CGFloat scale, Origin origin) {
    const cairo_format_t cf = format == Format::rgba ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24;
    cairo_surface_t* surface = cairo_image_surface_create(cf, pixelWidth, pixelHeight);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_t* cr = cairo_create(surface);
    if (origin == Origin::topLeftPoints) {
        cairo_scale(cr, scale, scale);
    } else {
        // Turns the y axis up, in pixels: with a height of 100, y = 0 lands on device row 100 and
        // y = 100 on row 0. `scale` is not applied to drawing here and just goes with the image
        // from makeImage.
        cairo_translate(cr, 0, pixelHeight);
        cairo_scale(cr, 1, -1);
    }
    return std::unique_ptr<CairoBackend>(new CairoBackend(surface, cr, format, scale));
}

// The pixels stay the caller's and must outlive the backend, since cairo draws straight into them.
// The returned backend either carries the context kept from the last frame or a new one, and its
// destructor puts that context back in the slot.
std::unique_ptr<CairoBackend> CairoBackend::makeOver(unsigned char* pixels, int pixelWidth, int pixelHeight,
                                                     int stride, Format format, CGFloat scale,
                                                     std::optional<FramePart> part) {
    // Grey values exist just in the copy makeImage makes, not in the surface's own pixels, so this
    // format is refused before anything is cleared.
    if (format == Format::gray) {
        return nullptr;
    }
    const cairo_format_t cf = format == Format::rgba ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24;
    // A new surface starts zeroed (transparent, or black); so do these pixels.
    const std::size_t rowBytes = static_cast<std::size_t>(pixelWidth) * 4;
    // Cleared row by row, which leaves the bytes between a row's end and the next stride
    // untouched.
    for (int y = 0; y < pixelHeight; ++y) {
        std::memset(pixels + static_cast<std::ptrdiff_t>(y) * stride, 0, rowBytes);
    }
    const int originX = part ? part->originX : 0;
    const int originY = part ? part->originY : 0;
    auto& kept = keptPixelContext();
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    if (kept.matches(pixels, pixelWidth, pixelHeight, stride, cf, originX, originY)) {
        // Taken out of the slot while in use, so that a second backend over the same pixels makes
        // its own context instead of sharing this one.
        surface = std::exchange(kept.surface, nullptr);
        cr = std::exchange(kept.cr, nullptr);
        ++kept.reuses;
        // Written behind cairo's back.
        cairo_surface_mark_dirty(surface);
    } else {
        surface = cairo_image_surface_create_for_data(pixels, cf, pixelWidth, pixelHeight, stride);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            return nullptr;
        }
        if (part) {
            // The frame's device space: the part's pixels sit at their place in the frame.
            cairo_surface_set_device_offset(surface, -part->originX, -part->originY);
        }
        cr = cairo_create(surface);
    }
    // The context's first state stays as cairo made it; the frame draws in states above it,
    // all restored when the backend is done.
    cairo_save(cr);
    cairo_scale(cr, scale, scale);
    auto backend = std::unique_ptr<CairoBackend>(new CairoBackend(surface, cr, format, scale));
    backend->m_part = part;
    // Tells the destructor that the context may be kept. It stays unset for surfaces from make(),
    // which are destroyed.
    backend->m_keptOver = pixels;
    return backend;
}

namespace {
// Needs no definition: it just selects the set of spare blocks that operator new and operator
// delete share.
struct CairoBackendBlocksTag;
}  // namespace

// Blocks taken here go back through the matching operator delete below, under the same tag and
// with their size.
void* CairoBackend::operator new(std::size_t size) {
    return render::SpareBlocks<CairoBackendBlocksTag>::take(size);
}

void CairoBackend::operator delete(void* block, std::size_t size) noexcept {
    render::SpareBlocks<CairoBackendBlocksTag>::give(block, size);
}

// Takes over the caller's references to both the surface and the context.
CairoBackend::CairoBackend(cairo_surface_t* surface, cairo_t* cr, Format format, CGFloat scale)
    : m_surface(surface),
      m_cr(cr),
      m_format(format),
      m_scale(scale),
      // Deep enough for a view tree's nested saves, so that a frame does not grow it step by
      // step.
      m_states(render::SpareVectors<std::vector<State>>::take(kCairoExpectedStateDepth)),
      m_masks(render::SpareVectors<std::vector<cairo_pattern_t*>>::take(0)),
      m_layers(render::SpareVectors<std::vector<Layer>>::take(0)) {
    // The base state, which restoreGState does not pop, so m_states.back() is valid throughout the
    // backend's life.
    m_states.push_back({});
}

// Mask patterns are owned by m_masks and by the open layers' lists, so both are released before
// the emptied vectors are handed on for reuse.
CairoBackend::~CairoBackend() {
    for (auto* mask : m_masks) {
        cairo_pattern_destroy(mask);
    }
    for (auto& layer : m_layers) {
        for (auto* mask : layer.masks) {
            cairo_pattern_destroy(mask);
        }
    }
    // Both are read before the vectors are moved away, as their sizes are lost afterwards.
    const std::size_t stateDepth = m_states.size();
    const bool inLayer = !m_layers.empty();
    render::SpareVectors<std::vector<State>>::give(std::move(m_states));
    render::SpareVectors<std::vector<cairo_pattern_t*>>::give(std::move(m_masks));
    render::SpareVectors<std::vector<Layer>>::give(std::move(m_layers));
    // An open layer leaves a group on cairo's stack, which plain restores cannot unwind; such a
    // context is destroyed below instead of kept.
    if (m_keptOver && !inLayer) {
        // Back to the state the context was made with, and kept for the next frame over the
        // same pixels.
        for (std::size_t i = 1; i < stateDepth; ++i) {
            cairo_restore(m_cr);
        }
        cairo_restore(m_cr);
        // The current path is not part of what cairo saves and restores, so it would otherwise
        // carry over into the next frame.
        cairo_new_path(m_cr);
        // A cairo error is permanent for its context, so a failed one must not be kept.
        if (cairo_status(m_cr) == CAIRO_STATUS_SUCCESS) {
            auto& kept = keptPixelContext();
            // Another backend on this thread may have filled the slot meanwhile; its context is
            // freed before being overwritten.
            kept.release();
            kept.surface = m_surface;
            kept.cr = m_cr;
            kept.pixels = m_keptOver;
            kept.width = cairo_image_surface_get_width(m_surface);
            kept.height = cairo_image_surface_get_height(m_surface);
            kept.stride = cairo_image_surface_get_stride(m_surface);
            kept.format = cairo_image_surface_get_format(m_surface);
            kept.originX = m_part ? m_part->originX : 0;
            kept.originY = m_part ? m_part->originY : 0;
            return;
        }
    }
    cairo_destroy(m_cr);
    cairo_surface_destroy(m_surface);
}

// The new state inherits the degenerate and clipOnPixels flags, and notes how many masks are in
// force so that restoreGState can drop the later ones.
void CairoBackend::saveGState() {
    cairo_save(m_cr);
    State state = m_states.back();
    state.maskCount = m_masks.size();
    m_states.push_back(state);
}

void CairoBackend::restoreGState() {
    if (m_states.size() <= 1) {
        return;  // unbalanced restore: nothing saved
    }
    // Masks added since the matching save are destroyed: with one in force at the save and two
    // added after it, the count is 1 and two go.
    const std::size_t keep = m_states.back().maskCount;
    m_states.pop_back();
    while (m_masks.size() > keep) {
        cairo_pattern_destroy(m_masks.back());
        m_masks.pop_back();
    }
    cairo_restore(m_cr);
}

bool CairoBackend::checkTransform() {
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    return cairo_matrix_invert(&m) == CAIRO_STATUS_SUCCESS;
}

bool CairoBackend::onDevicePixels(const Rect& rect) const {
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    if (m.xy != 0 || m.yx != 0) {
        return false;
    }
    // Well inside cairo's fixed-point step (1/256 pixel) and range, so the path's edges land on
    // the grid.
    const auto whole = [](double v) { return std::abs(v) < (1 << 22) && std::abs(v - std::round(v)) < 1e-6; };
    for (auto [x, y] : {std::pair{rect.minX(), rect.minY()}, {rect.maxX(), rect.maxY()}}) {
        cairo_user_to_device(m_cr, &x, &y);
        if (!whole(x) || !whole(y)) {
            return false;
        }
    }
    return true;
}

// Non-finite offsets mark the state degenerate and leave cairo's matrix at its last usable value.
// The flag belongs to the state, so restoring to an earlier state brings drawing back.
void CairoBackend::translate(CGFloat tx, CGFloat ty) {
    if (m_states.back().degenerate) {
        return;
    }
    if (!std::isfinite(tx) || !std::isfinite(ty)) {
        m_states.back().degenerate = true;
        return;
    }
    cairo_translate(m_cr, tx, ty);
}

void CairoBackend::scale(CGFloat sx, CGFloat sy) {
    if (m_states.back().degenerate) {
        return;
    }
    cairo_matrix_t before;
    cairo_get_matrix(m_cr, &before);
    cairo_matrix_t step;
    cairo_matrix_init_scale(&step, sx, sy);
    cairo_matrix_t after;
    // The step is applied to points first and the existing transform second, the same order as
    // cairo_scale.
    cairo_matrix_multiply(&after, &step, &before);
    // Inverting overwrites its argument, so it is tried on a copy. Testing before setting matters:
    // a factor of 0 passed to cairo_scale would leave the whole context in error, beyond the reach
    // of a restore.
    cairo_matrix_t probe = after;
    if (!std::isfinite(sx) || !std::isfinite(sy) || cairo_matrix_invert(&probe) != CAIRO_STATUS_SUCCESS) {
        m_states.back().degenerate = true;
        return;
    }
    cairo_set_matrix(m_cr, &after);
}

// A finite rotation cannot make an invertible transform singular, so testing the angle is enough.
void CairoBackend::rotate(CGFloat radians) {
    if (m_states.back().degenerate) {
        return;
    }
    if (!std::isfinite(radians)) {
        m_states.back().degenerate = true;
        return;
    }
    cairo_rotate(m_cr, radians);
}

void CairoBackend::concatenate(const AffineTransform& t) {
    if (m_states.back().degenerate) {
        return;
    }
    cairo_matrix_t step;
    cairo_matrix_init(&step, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_matrix_t before;
    cairo_get_matrix(m_cr, &before);
    cairo_matrix_t after;
    // Points go through `t` first, then through the existing transform: with a scale of 2 in force
    // and a translation by (10, 0), the point (1, 0) goes to (11, 0) and then to device (22, 0).
    cairo_matrix_multiply(&after, &step, &before);
    cairo_matrix_t probe = after;
    const bool finite = std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) &&
                        std::isfinite(t.d) && std::isfinite(t.tx) && std::isfinite(t.ty);
    if (!finite || cairo_matrix_invert(&probe) != CAIRO_STATUS_SUCCESS) {
        m_states.back().degenerate = true;
        return;
    }
    cairo_set_matrix(m_cr, &after);
}

// Runs `draw` once, or not at all in a degenerate state. With masks in force cairo's target during
// `draw` is a temporary group, so `draw` must leave its saves and groups balanced.
template <class F>
void CairoBackend::paintMasked(F&& draw) {
    if (m_states.back().degenerate) {
        return;
    }
    if (m_masks.empty()) {
        draw();
        return;
    }
    // Draw into a group, then lay it down through each mask in turn; the masks live in
    // device space, so they are applied under the identity transform. A popped group maps
    // through the transform in effect when it was popped; laid down under the identity, it
    // must map through the identity too, or it lands away from where it was drawn.
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    cairo_push_group(m_cr);
    draw();
    cairo_pattern_t* content = cairo_pop_group(m_cr);
    cairo_pattern_set_matrix(content, &identity);
    // With two masks the content goes through the first into a new group, and that group's result
    // through the second onto the target. With one mask no further group is made. Their coverages
    // multiply: half and half leave a quarter.
    for (std::size_t i = 0; i < m_masks.size(); ++i) {
        const bool last = i + 1 == m_masks.size();
        if (!last) {
            cairo_push_group(m_cr);
        }
        cairo_save(m_cr);
        cairo_identity_matrix(m_cr);
        cairo_set_source(m_cr, content);
        cairo_mask(m_cr, m_masks[i]);
        cairo_restore(m_cr);
        if (!last) {
            // The old content has been laid down and is released; the group just filled takes its
            // place for the next mask.
            cairo_pattern_destroy(content);
            content = cairo_pop_group(m_cr);
            cairo_pattern_set_matrix(content, &identity);
        }
    }
    cairo_pattern_destroy(content);
}

// Sets a plain colour, or for a pattern colour a repeating tile. Called inside the drawing itself,
// so that the tile is fixed to the user space in effect there.
void CairoBackend::setSource(const UIColor& color) {
    if (color.hasRGB()) {
        cairo_set_source_rgba(m_cr, clamp01(color.r()), clamp01(color.g()), clamp01(color.b()),
                              clamp01(color.a()));
        return;
    }
    const auto& image = color.patternImage();
    if (!image || image->isEmpty()) {
        // A pattern without pixels becomes a transparent source, so the fill leaves the target
        // unchanged.
        cairo_set_source_rgba(m_cr, 0, 0, 0, 0);
        return;
    }
    SurfaceHolder tile{cachedSurface(image->uprightPixels())};
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile.surface);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_matrix_t m;
    // The pattern's matrix maps user space to tile pixels: an image 20 pixels wide at scale 2
    // repeats every 10 units.
    cairo_matrix_init_scale(&m, image->scale(), image->scale());
    cairo_pattern_set_matrix(pattern, &m);
    cairo_set_source(m_cr, pattern);
    cairo_pattern_destroy(pattern);
}

void CairoBackend::addRectPath(const Rect& rect) {
    cairo_rectangle(m_cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
}

// Appends an ellipse as a unit circle under a temporary transform. Path points are stored in
// device space as they are added, so the restore leaves the shape in place, and a later stroke has
// an even width.
void CairoBackend::addEllipsePath(const Rect& rect) {
    const Rect r = rect.standardized();
    // An empty rect adds no path. Scaling by zero would put the cairo context in error.
    if (r.size.width <= 0 || r.size.height <= 0) {
        return;
    }
    cairo_save(m_cr);
    cairo_translate(m_cr, r.midX(), r.midY());
    cairo_scale(m_cr, r.size.width / 2, r.size.height / 2);
    // Keeps cairo from joining the arc to an earlier current point with a line.
    cairo_new_sub_path(m_cr);
    cairo_arc(m_cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(m_cr);
    cairo_restore(m_cr);
}

// Appends to the current path without clearing it, so callers start with cairo_new_path.
void CairoBackend::addBezierPath(const UIBezierPath& path) {
    using Kind = UIBezierPath::Segment::Kind;
    for (const auto& s : path.segments()) {
        switch (s.kind) {
            case Kind::move:
                cairo_move_to(m_cr, s.to.x, s.to.y);
                break;
            case Kind::line:
                cairo_line_to(m_cr, s.to.x, s.to.y);
                break;
            case Kind::curve:
                cairo_curve_to(m_cr, s.control1.x, s.control1.y, s.control2.x, s.control2.y, s.to.x, s.to.y);
                break;
            case Kind::close:
                cairo_close_path(m_cr);
                break;
        }
    }
}

// Clips intersect with those already in force and last until the state is restored. A non-finite
// rect leaves the path empty, and clipping to an empty path lets nothing through.
void CairoBackend::clipToRect(const Rect& rect) {
    if (m_states.back().degenerate) {
        return;
    }
    cairo_new_path(m_cr);
    if (finiteRect(rect)) {
        addRectPath(rect);
        // Stays true just while the rectangles clipped so far have whole-pixel edges; one that has
        // not clears it for the rest of this state. fillRectThroughMask relies on this flag.
        m_states.back().clipOnPixels = m_states.back().clipOnPixels && onDevicePixels(rect);
    }
    cairo_clip(m_cr);
}

void CairoBackend::clipToEllipse(const Rect& rect) {
    if (m_states.back().degenerate) {
        return;
    }
    cairo_new_path(m_cr);
    if (finiteRect(rect)) {
        addEllipsePath(rect);
    }
    cairo_clip(m_cr);
    // A curved edge covers some pixels partly, which rules out the mask shortcut in
    // fillRectThroughMask.
    m_states.back().clipOnPixels = false;
}

void CairoBackend::clipToPath(const UIBezierPath& path) {
    if (m_states.back().degenerate) {
        return;
    }
    cairo_new_path(m_cr);
    addBezierPath(path);
    cairo_clip(m_cr);
    // The path's shape is not examined, so even a pixel-aligned rectangle given as a path clears
    // the flag.
    m_states.back().clipOnPixels = false;
}

// Clips to the mask's rectangle at once, but the mask's alpha takes effect later, when paintMasked
// or fillRectThroughMask draws. The mask's place is fixed now, in device space, so later
// transforms do not move it.
void CairoBackend::clipToMask(const Rect& rect, const UIImage& mask, ImagePlacement placement) {
    if (m_states.back().degenerate) {
        return;
    }
    const auto bitmap = placement == ImagePlacement::upright ? mask.uprightPixels() : mask.pixels();
    const Rect r = rect.standardized();
    if (!bitmap || bitmap->width == 0 || bitmap->height == 0 || !finiteRect(r) || r.size.width <= 0 ||
        r.size.height <= 0) {
        // An empty mask lets nothing through.
        cairo_new_path(m_cr);
        // The path is empty here, so this clip shuts out further drawing until the state is
        // restored, and no mask needs to be recorded.
        cairo_clip(m_cr);
        return;
    }
    // Nothing outside the mask's rectangle shows either.
    cairo_new_path(m_cr);
    addRectPath(r);
    cairo_clip(m_cr);
    m_states.back().clipOnPixels = m_states.back().clipOnPixels && onDevicePixels(r);

    SurfaceHolder surface{cachedSurface(bitmap)};
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface.surface);
    // The pattern's matrix maps device space to the mask's pixels.
    cairo_save(m_cr);
    placeImage(m_cr, r, bitmap->width, bitmap->height, placement);
    cairo_matrix_t toDevice;
    cairo_get_matrix(m_cr, &toDevice);
    cairo_restore(m_cr);
    // placeImage leads from mask pixels to device space, and a pattern needs the way back. At
    // scale 2, a 10-pixel mask on a rect 10 wide at x = 5 spans device 10 to 30, so device 20
    // reads mask pixel 5.
    if (cairo_matrix_invert(&toDevice) != CAIRO_STATUS_SUCCESS) {
        cairo_pattern_destroy(pattern);
        return;
    }
    cairo_pattern_set_matrix(pattern, &toDevice);
    // Sampling at the border repeats the edge pixel instead of fading to transparent; the
    // rectangle's clip cuts off what would extend past it.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    // The list now owns the pattern, which restoreGState, endTransparencyLayer or the destructor
    // releases.
    m_masks.push_back(pattern);
}

bool CairoBackend::fillRectThroughMask(const Rect& rect, const UIColor& color) {
    // Through a group, the rectangle is filled, cut by the clip and then laid down through the
    // mask, cut by the clip again. When the rectangle and the clip cover each pixel wholly or
    // not at all, that is the colour laid down through the mask inside both, which cairo does
    // without making a group surface each time.
    if (m_masks.size() != 1 || !color.hasRGB() || !m_states.back().clipOnPixels || !onDevicePixels(rect)) {
        // Nothing has been drawn at this point, so fillRect can still take the way through a
        // group.
        return false;
    }
    cairo_save(m_cr);
    cairo_new_path(m_cr);
    addRectPath(rect);
    cairo_clip(m_cr);
    setSource(color);
    // Set after the clip, which needs the user's transform; the mask's matrix already starts from
    // device space.
    cairo_identity_matrix(m_cr);
    cairo_mask(m_cr, m_masks.front());
    cairo_restore(m_cr);
    return true;
}

void CairoBackend::fillRect(const Rect& rect, const UIColor& color) {
    if (!finiteRect(rect)) {
        return;
    }
    // The degenerate test comes first because the shortcut does not go through paintMasked, which
    // makes that test for the others.
    if (!m_states.back().degenerate && fillRectThroughMask(rect, color)) {
        return;
    }
    paintMasked([&] {
        cairo_new_path(m_cr);
        addRectPath(rect);
        setSource(color);
        cairo_fill(m_cr);
    });
}

void CairoBackend::fillEllipse(const Rect& rect, const UIColor& color) {
    if (!finiteRect(rect)) {
        return;
    }
    paintMasked([&] {
        cairo_new_path(m_cr);
        addEllipsePath(rect);
        setSource(color);
        cairo_fill(m_cr);
    });
}

void CairoBackend::fillPath(const UIBezierPath& path, const UIColor& color) {
    paintMasked([&] {
        cairo_new_path(m_cr);
        addBezierPath(path);
        setSource(color);
        cairo_fill(m_cr);
    });
}

// The width is in user units and is widened by the transform when stroked: width 1 at scale 2
// covers 2 pixels. Zero, negative and non-finite widths draw nothing.
void CairoBackend::strokePath(const UIBezierPath& path, const UIColor& color, CGFloat lineWidth) {
    if (!std::isfinite(lineWidth) || lineWidth <= 0) {
        return;
    }
    paintMasked([&] {
        cairo_new_path(m_cr);
        addBezierPath(path);
        setSource(color);
        cairo_set_line_width(m_cr, lineWidth);
        cairo_stroke(m_cr);
    });
}

void CairoBackend::drawImage(const UIImage& image, const Rect& rect, ImagePlacement placement,
                             CGFloat alpha) {
    const auto bitmap = placement == ImagePlacement::upright ? image.uprightPixels() : image.pixels();
    if (!bitmap || bitmap->width == 0 || bitmap->height == 0 || !finiteRect(rect) || rect.isEmpty()) {
        return;
    }
    // Held until the painting below is over, so that the cache may drop its entry in the meantime.
    SurfaceHolder surface{cachedSurface(bitmap)};
    paintMasked([&] {
        cairo_save(m_cr);
        placeImage(m_cr, rect, bitmap->width, bitmap->height, placement);
        cairo_set_source_surface(m_cr, surface.surface, 0, 0);
        // Padding keeps the image's edges crisp when it is scaled.
        cairo_pattern_set_extend(cairo_get_source(m_cr), CAIRO_EXTEND_PAD);
        cairo_new_path(m_cr);
        // The padded source has colour far beyond the bitmap, so painting is limited to the
        // bitmap's own pixels; without this clip the edge colours would spread over the whole clip
        // area.
        cairo_rectangle(m_cr, 0, 0, bitmap->width, bitmap->height);
        cairo_clip(m_cr);
        cairo_paint_with_alpha(m_cr, clamp01(alpha));
        cairo_restore(m_cr);
    });
}

// Paints across the current clip, not a given rectangle, so a caller bounds the gradient by
// clipping first. `alpha` multiplies the alpha of the stops.
void CairoBackend::drawLinearGradient(const CGGradient& gradient, Point start, Point end, CGFloat alpha) {
    if (!std::isfinite(start.x) || !std::isfinite(start.y) || !std::isfinite(end.x) ||
        !std::isfinite(end.y)) {
        return;
    }
    paintMasked([&] {
        cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
        for (const auto& stop : gradient.stops()) {
            const UIColor& c = stop.color;
            cairo_pattern_add_color_stop_rgba(pattern, stop.location, clamp01(c.r()), clamp01(c.g()),
                                              clamp01(c.b()), clamp01(c.a()));
        }
        // Nothing is painted before the start point or after the end point.
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_NONE);
        cairo_set_source(m_cr, pattern);
        cairo_paint_with_alpha(m_cr, clamp01(alpha));
        cairo_pattern_destroy(pattern);
    });
}

void CairoBackend::drawText(const TextLayoutSpec& text, Point origin) {
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y)) {
        return;
    }
    // Looked up before paintMasked, so a layout is asked for even where a degenerate state then
    // draws nothing.
    const auto layout = render::TextLayoutCache::layout(text);
    paintMasked([&] { layout->draw(m_cr, origin); });
}

// Given in the current user space, as the box around the clip. Image masks count just by their
// rectangles, and a clip that lets nothing through gives a zero rect.
std::optional<Rect> CairoBackend::clipBounds() const {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(m_cr, &x1, &y1, &x2, &y2);
    return Rect{x1, y1, x2 - x1, y2 - y1};
}

// Changes the target's pixels in place, outside paintMasked. Inside a layer the target is the
// layer's own surface, so what lies beneath the layer is not part of the blur.
void CairoBackend::blurBehind(const Rect& rect, CGFloat radius) {
    cairo_surface_t* target = cairo_get_group_target(m_cr);
    if (!finiteRect(rect) || !(radius > 0) || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        (cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32 &&
         cairo_image_surface_get_format(target) != CAIRO_FORMAT_RGB24)) {
        return;
    }
    // The part of `rect` inside the clip, as a box of the target's pixels.
    cairo_save(m_cr);
    cairo_rectangle(m_cr, rect.minX(), rect.minY(), rect.width(), rect.height());
    cairo_clip(m_cr);
    double cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;
    cairo_clip_extents(m_cr, &cx1, &cy1, &cx2, &cy2);
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    // Under a rotation two corners would not give the extent, so the box is taken around all four.
    for (auto [x, y] : {std::pair{cx1, cy1}, {cx2, cy1}, {cx1, cy2}, {cx2, cy2}}) {
        cairo_user_to_device(m_cr, &x, &y);
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    double radiusX = radius, radiusY = 0;
    // The radius is carried over as a vector and its length taken below: 10 at scale 2 becomes
    // (20, 0), or (0, 20) after a quarter turn, and both give 20 pixels.
    cairo_user_to_device_distance(m_cr, &radiusX, &radiusY);
    cairo_restore(m_cr);
    // Device space is the frame's pixels (a part's surface is offset into it).
    double offsetX = 0, offsetY = 0;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    const int width = cairo_image_surface_get_width(target);
    const int height = cairo_image_surface_get_height(target);
    // Rounded outwards to whole pixels and cut to the surface: an extent from 10.2 to 20.1 becomes
    // 10 to 21.
    const int x0 = std::clamp(static_cast<int>(std::floor(minX + offsetX)), 0, width);
    const int y0 = std::clamp(static_cast<int>(std::floor(minY + offsetY)), 0, height);
    const int x1 = std::clamp(static_cast<int>(std::ceil(maxX + offsetX)), 0, width);
    const int y1 = std::clamp(static_cast<int>(std::ceil(maxY + offsetY)), 0, height);
    const double radiusPx = std::hypot(radiusX, radiusY);
    // A radius under one pixel, or a NaN, leaves the pixels as they are.
    if (x1 <= x0 || y1 <= y0 || !(radiusPx >= 1)) {
        return;
    }
    // Pending drawing has to reach the pixels before they are read directly; the matching
    // mark_dirty_rectangle at the end announces the changes to cairo.
    cairo_surface_flush(target);
    // Where the region lies in the frame.
    const int frameX = x0 - static_cast<int>(offsetX);
    const int frameY = y0 - static_cast<int>(offsetY);
    unsigned char* data = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    const render::BackdropBlur::Region region{x0, y0, x1 - x0, y1 - y0, frameX, frameY};
    if (!m_part) {
        render::BackdropBlur::blur(data, stride, region, radiusPx);
    } else {
        // Drawing a part of the frame: the whole frame blurs the rect as far as the frame
        // reaches (were it cut by a clip, the region kept from it does not match, and the part
        // is drawn whole again).
        double fx0 = INFINITY, fy0 = INFINITY, fx1 = -INFINITY, fy1 = -INFINITY;
        for (auto [x, y] : {std::pair{rect.minX(), rect.minY()},
                            {rect.maxX(), rect.minY()},
                            {rect.minX(), rect.maxY()},
                            {rect.maxX(), rect.maxY()}}) {
            cairo_user_to_device(m_cr, &x, &y);
            fx0 = std::min(fx0, x);
            fy0 = std::min(fy0, y);
            fx1 = std::max(fx1, x);
            fy1 = std::max(fy1, y);
        }
        // For a rect covering a 300-pixel-wide frame and a part spanning 100 to 150, the whole
        // region is 0 to 300 while the one at hand is 100 to 150, so the kept blur is asked for
        // through blurPart.
        const int wx0 = std::clamp(static_cast<int>(std::floor(fx0)), 0, m_part->frameWidth);
        const int wy0 = std::clamp(static_cast<int>(std::floor(fy0)), 0, m_part->frameHeight);
        const int wx1 = std::clamp(static_cast<int>(std::ceil(fx1)), 0, m_part->frameWidth);
        const int wy1 = std::clamp(static_cast<int>(std::ceil(fy1)), 0, m_part->frameHeight);
        if (wx0 == frameX && wy0 == frameY && wx1 - wx0 == region.w && wy1 - wy0 == region.h) {
            // All of it lies in the part: blurred as the whole frame blurs it.
            render::BackdropBlur::blur(data, stride, region, radiusPx);
        } else if (!render::BackdropBlur::blurPart(data, stride, region, {wx0, wy0, wx1 - wx0, wy1 - wy0},
                                                   radiusPx)) {
            // The backdrop was left unblurred here, so the part may differ from the same area of a
            // full frame. Later drawing in this part does not clear the flag.
            m_partInexact = true;
        }
    }
    cairo_surface_mark_dirty_rectangle(target, x0, y0, x1 - x0, y1 - y0);
}

void CairoBackend::beginTransparencyLayer() {
    // The masks apply to the finished layer, not to each drawing inside it.
    m_layers.push_back({std::move(m_masks)});
    m_masks.clear();
    // Saved before the group is pushed, as endTransparencyLayer pops the group first and restores
    // afterwards; cairo needs the two nested this way.
    saveGState();
    m_states.back().maskCount = 0;
    cairo_push_group(m_cr);
}

void CairoBackend::endTransparencyLayer(CGFloat alpha) {
    // An end without a matching begin is ignored, since popping a group that was not pushed would
    // put the context in error.
    if (m_layers.empty()) {
        return;
    }
    cairo_pattern_t* group = cairo_pop_group(m_cr);
    // Must run before the outer masks come back: it trims m_masks to the count noted in the layer,
    // which is 0, and would destroy them.
    restoreGState();
    for (auto* mask : m_masks) {
        cairo_pattern_destroy(mask);
    }
    m_masks = std::move(m_layers.back().masks);
    m_layers.pop_back();
    // The finished layer is laid down once, through the outer masks and with one alpha. Two opaque
    // shapes overlapping in a layer at alpha 0.5 thus show 0.5 in the overlap, not 0.75.
    paintMasked([&] {
        cairo_set_source(m_cr, group);
        cairo_paint_with_alpha(m_cr, clamp01(alpha));
    });
    cairo_pattern_destroy(group);
}

// Copies the base surface into a straight-alpha bitmap, so later drawing does not change the
// image. Drawings in a layer still open are not included, as they reach this surface when the
// layer ends.
std::optional<UIImage> CairoBackend::makeImage() const {
    cairo_surface_flush(m_surface);
    const int width = cairo_image_surface_get_width(m_surface);
    const int height = cairo_image_surface_get_height(m_surface);
    const int stride = cairo_image_surface_get_stride(m_surface);
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    auto bitmap = std::make_shared<Bitmap>(width, height);
    for (int y = 0; y < height; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t px = row[x];
            // RGB24 leaves the top byte undefined, so opaque formats take 255 instead of reading
            // it.
            std::uint32_t a = m_format == Format::rgba ? (px >> 24) : 255;
            std::uint32_t r = (px >> 16) & 0xFF;
            std::uint32_t g = (px >> 8) & 0xFF;
            std::uint32_t b = px & 0xFF;
            if (a != 0 && a != 255) {
                // Reverses the premultiplication with rounding: 100 at alpha 128 gives 25564 / 128
                // = 199. Since 200 at that alpha was stored as 100, a round trip can lose a step,
                // and more at low alpha. The limit of 255 covers a channel larger than its alpha.
                r = std::min<std::uint32_t>(255, (r * 255 + a / 2) / a);
                g = std::min<std::uint32_t>(255, (g * 255 + a / 2) / a);
                b = std::min<std::uint32_t>(255, (b * 255 + a / 2) / a);
            } else if (a == 0) {
                // No colour can be recovered at alpha 0, and dividing by it is avoided.
                r = g = b = 0;
            }
            std::uint8_t* out = bitmap->pixel(x, y);
            if (m_format == Format::gray) {
                // Rec. 601 luma, the usual RGB → grey weighting.
                const auto grey = static_cast<std::uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
                out[0] = out[1] = out[2] = grey;
            } else {
                out[0] = static_cast<std::uint8_t>(r);
                out[1] = static_cast<std::uint8_t>(g);
                out[2] = static_cast<std::uint8_t>(b);
            }
            out[3] = static_cast<std::uint8_t>(a);
        }
    }
    return UIImage(std::move(bitmap), m_scale);
}

}  // namespace pf
