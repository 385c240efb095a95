/*
 * Plays an rlottie animation by working out its position from the clock and drawing the frame for
 * it. A Rendition holds the parsed animation and the frames rendered from it; it is kept only when
 * playable, and without one the view draws nothing and play() does nothing. While playing,
 * m_progress is the position at m_playStartTime, and animationProgress() adds the share of the
 * duration that has passed since. The m_end timer closes each round through finishPlaying(), which
 * stops or starts the next one.
 */
#include "platform/components/VectorAnimationView.hpp"

#include <rlottie.h>

#include <algorithm>
#include <cmath>

#include "platform/gfx/Bitmap.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/render/UIGraphics.hpp"
#include "platform/runtime/ResourceRegistry.hpp"

namespace pf {

namespace {

constexpr const char* kAnimationExtension = "json";

}  // namespace

std::shared_ptr<VectorAnimationView> VectorAnimationView::named(std::string_view name,
                                                                const std::shared_ptr<Bundle>& library) {
    auto view = std::make_shared<VectorAnimationView>();
    std::optional<std::filesystem::path> file;
    // The main bundle comes first, and the library is asked only when it has no such file. If
    // neither has one, load() gets an empty path and keeps just the name.
    for (const auto& bundle : {Bundle::main(), library}) {
        if (bundle && !file) {
            file = bundle->url(name, kAnimationExtension);
        }
    }
    view->load(std::string(name), file.value_or(std::filesystem::path()));
    return view;
}

std::shared_ptr<VectorAnimationView> VectorAnimationView::withJSON(std::string_view json,
                                                                   std::string_view name) {
    auto view = std::make_shared<VectorAnimationView>();
    view->m_name = std::string(name);
    // Views made from the same text share its parsed animation and the frames rendered from it
    // while one of them lives (a typing bubble set up again each time its row comes into view).
    // The text is the key, not the name: the same name may come with another text (a recoloured
    // animation).
    thread_local std::map<std::string, std::weak_ptr<Rendition>, std::less<>> shared;
    if (auto found = shared.find(json); found != shared.end()) {
        // An entry can outlive its rendition; an expired one falls through to a new parse, which
        // replaces it.
        if (auto rendition = found->second.lock()) {
            view->m_rendition = std::move(rendition);
            return view;
        }
    }
    auto rendition = std::make_shared<Rendition>();
    // The final false turns off rlottie's own cache, so sharing rests on the map here alone.
    rendition->animation =
        rlottie::Animation::loadFromData(std::string(json), std::string(), std::string(), false);
    if (!rendition->isPlayable()) {
        return view;
    }
    // The keys are whole JSON texts, so entries whose views are gone are swept out before another
    // is added.
    std::erase_if(shared, [](const auto& entry) { return entry.second.expired(); });
    shared[std::string(json)] = rendition;
    view->m_rendition = std::move(rendition);
    return view;
}

bool VectorAnimationView::Rendition::isPlayable() const {
    // Both numbers must be above zero so that duration() is positive: animationProgress() divides
    // by it.
    return animation && animation->totalFrame() > 0 && animation->frameRate() > 0;
}

VectorAnimationView::VectorAnimationView(const Rect& frame) : UIView(frame) {}

VectorAnimationView::~VectorAnimationView() {
    m_end.cancel();
}

void VectorAnimationView::load(std::string name, const std::filesystem::path& file) {
    m_name = std::move(name);
    if (file.empty()) {
        return;
    }
    // Not cached by path: a host may replace the file between loads.
    auto rendition = std::make_shared<Rendition>();
    rendition->animation = rlottie::Animation::loadFromFile(file.string(), false);
    if (rendition->isPlayable()) {
        m_rendition = std::move(rendition);
    }
}

double VectorAnimationView::duration() const {
    // 90 frames at 30 frames per second last 3 seconds.
    return m_rendition ? static_cast<double>(m_rendition->animation->totalFrame()) /
                             m_rendition->animation->frameRate()
                       : 0;
}

std::size_t VectorAnimationView::totalFrames() const {
    return m_rendition ? m_rendition->animation->totalFrame() : 0;
}

CGFloat VectorAnimationView::animationProgress() const {
    if (!m_playing) {
        return m_progress;
    }
    const double elapsed = MainLoop::shared().now() - m_playStartTime;
    // Started at 0.25 in a 4 second animation, 1 second of play gives 0.25 + 1/4 = 0.5. After 4
    // seconds the sum is 1.25, which a looping view wraps to 0.25 and another holds at 1.
    const CGFloat progress = m_progress + elapsed / duration();
    if (m_loop && progress >= 1) {
        // Past the end before the loop's restart ran: already on the next round.
        return std::fmod(progress, 1.0);
    }
    return std::min<CGFloat>(1, progress);
}

void VectorAnimationView::setAnimationProgress(CGFloat progress) {
    // stop() writes m_progress itself, so it has to run before the new value is stored.
    stop();
    // A NaN would pass through the clamp, so values that are not finite become 0.
    m_progress = std::isfinite(progress) ? std::clamp<CGFloat>(progress, 0, 1) : 0;
    setNeedsDisplay();
}

std::size_t VectorAnimationView::currentFrame() const {
    if (!m_rendition) {
        return 0;
    }
    return m_rendition->animation->frameAtPos(animationProgress());
}

void VectorAnimationView::draw(const Rect& rect) {
    UIView::draw(rect);
    DrawingContext* context = UIGraphicsGetCurrentContext();
    if (!m_rendition || context == nullptr) {
        return;
    }
    std::size_t width = 0;
    std::size_t height = 0;
    m_rendition->animation->size(width, height);
    const Size bounds = this->bounds().size;
    // Written as a negated comparison, the test also turns away NaN bounds.
    if (width == 0 || height == 0 || !(bounds.width > 0) || !(bounds.height > 0)) {
        return;
    }
    // The animation keeps its aspect ratio, centred in the bounds, rendered at the screen's
    // pixel density.
    const CGFloat fit =
        std::min(bounds.width / static_cast<CGFloat>(width), bounds.height / static_cast<CGFloat>(height));
    // A 100 by 50 animation in 200 by 200 bounds has fit 2: it is shown at 200 by 100, starting 50
    // points down, and at density 2 is rendered as 400 by 200 pixels.
    const Size shown{static_cast<CGFloat>(width) * fit, static_cast<CGFloat>(height) * fit};
    const CGFloat density = std::max<CGFloat>(1, context->scale());
    const auto pixelsWide = static_cast<std::size_t>(std::ceil(shown.width * density));
    const auto pixelsHigh = static_cast<std::size_t>(std::ceil(shown.height * density));
    if (pixelsWide == 0 || pixelsHigh == 0) {
        return;
    }
    // The reference points into the rendition's stored frames, which a later frame() call may
    // clear, so it is used at once and not kept.
    const UIImage& frame = m_rendition->frame(currentFrame(), pixelsWide, pixelsHigh, density);
    context->drawImage(frame, Rect{(bounds.width - shown.width) / 2, (bounds.height - shown.height) / 2,
                                   shown.width, shown.height});
}

const UIImage& VectorAnimationView::Rendition::frame(std::size_t index, std::size_t pixelsWide,
                                                     std::size_t pixelsHigh, CGFloat density) {
    // Views of different sizes may share this rendition, so the pixel size and density belong to
    // the key along with the frame index.
    const FrameKey key{pixelsWide, pixelsHigh, density, index};
    if (auto found = frames.find(key); found != frames.end()) {
        return found->second;
    }
    std::vector<std::uint32_t> argb(pixelsWide * pixelsHigh, 0);
    rlottie::Surface surface(argb.data(), pixelsWide, pixelsHigh, pixelsWide * 4);
    animation->renderSync(index, surface);

    // rlottie writes premultiplied ARGB words; images hold straight RGBA bytes.
    auto bitmap = std::make_shared<Bitmap>(static_cast<int>(pixelsWide), static_cast<int>(pixelsHigh));
    for (std::size_t i = 0; i < argb.size(); ++i) {
        const std::uint32_t word = argb[i];
        const std::uint32_t alpha = word >> 24;
        std::uint8_t* out = bitmap->rgba.data() + i * 4;
        for (int channel = 0; channel < 3; ++channel) {
            // The shifts are 16, 8 and 0, which picks red, green and blue in the order of the
            // output bytes.
            const std::uint32_t premultiplied = (word >> (16 - 8 * channel)) & 0xff;
            // Half the alpha is added to round to nearest: 64 at alpha 128 gives (16320 + 64) /
            // 128 = 128. Zero alpha is set apart to avoid dividing by it, and the cap keeps a
            // channel above its alpha within a byte.
            out[channel] = alpha == 0 ? 0
                                      : static_cast<std::uint8_t>(std::min<std::uint32_t>(
                                            255, (premultiplied * 255 + alpha / 2) / alpha));
        }
        out[3] = static_cast<std::uint8_t>(alpha);
    }
    const std::size_t bytes = bitmap->byteCount();
    // A single frame larger than the limit is still stored, because the caller needs a reference
    // to it; the next new frame then clears it.
    if (frameBytes + bytes > kKeptFrameBytes) {
        // Full (frames of other sizes, or more frames than fit): start again with this one.
        frames.clear();
        frameBytes = 0;
    }
    frameBytes += bytes;
    return frames.emplace(key, UIImage(std::move(bitmap), static_cast<double>(density))).first->second;
}

void VectorAnimationView::play() {
    if (!m_rendition) {
        return;
    }
    // Starting again in mid-play would reset the clock but not m_progress, and the position would
    // jump back.
    if (m_playing) {
        return;
    }
    // A finished animation rests at 1, so playing it again begins from the start.
    if (m_progress >= 1) {
        m_progress = 0;
    }
    m_playing = true;
    ++m_playCount;
    m_playStartTime = MainLoop::shared().now();
    scheduleEnd();
}

void VectorAnimationView::scheduleEnd() {
    // The timer holds the view weakly, so a pending end does not keep it alive. shared_from_this()
    // requires the view to be owned by a shared_ptr already.
    std::weak_ptr<VectorAnimationView> weak =
        std::static_pointer_cast<VectorAnimationView>(shared_from_this());
    // Only the rest of the round is waited for: from 0.25 in a 4 second animation, 3 seconds.
    m_end = MainLoop::shared().postAfter((1 - m_progress) * duration(), [weak] {
        if (auto view = weak.lock()) {
            view->finishPlaying();
        }
    });
}

void VectorAnimationView::stop() {
    if (!m_playing) {
        return;
    }
    // Read while m_playing is still true; afterwards animationProgress() would return the position
    // where play began.
    m_progress = animationProgress();
    m_playing = false;
    m_end.cancel();
}

void VectorAnimationView::finishPlaying() {
    if (m_loop) {
        // The next round starts where this one was due to end, however late the loop ran.
        m_playStartTime += (1 - m_progress) * duration();
        // Reset only after the start time has used it: a round begun at 0.25 of 4 seconds moves
        // the start on by 3 seconds, and the next one runs the full 4 from 0.
        m_progress = 0;
        scheduleEnd();
        setNeedsDisplay();
        return;
    }
    m_playing = false;
    m_progress = 1;
    setNeedsDisplay();
}

}  // namespace pf
