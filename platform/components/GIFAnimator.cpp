#include "platform/components/GIFAnimator.hpp"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <source_location>

#include "platform/components/DecodeWorker.hpp"
#include "platform/gfx/ImageShrink.hpp"
#include "platform/gfx/ImageSizeReader.hpp"
#include "platform/runtime/Logger.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/ui/core/CALayer.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf {

namespace {

constexpr double kMinimumDelay = 0.02;
constexpr double kDefaultDelay = 0.1;

Error gifError(std::int64_t code, const std::string& message) {
    return Error{kImageErrorDomain, code, message};
}

struct GifSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t offset = 0;
};

int readGif(GifFileType* gif, GifByteType* into, int wanted) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    const std::size_t n =
        std::min(static_cast<std::size_t>(std::max(wanted, 0)), source->size - source->offset);
    if (n > 0) {  // empty data has no buffer to copy from
        std::memcpy(into, source->data + source->offset, n);
        source->offset += n;
    }
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

bool withinLimits(std::uint64_t width, std::uint64_t height, const ImageDecodeLimits& limits) {
    return width > 0 && height > 0 && width <= static_cast<std::uint64_t>(limits.maxDimension) &&
           height <= static_cast<std::uint64_t>(limits.maxDimension) && width * height <= limits.maxPixels;
}

// Reads the pixel indices of the image whose descriptor was just read, in row order
// (interlaced images arrive in four passes).
// Stops at the first line once `stop` is set.
bool readRaster(GifFileType* gif, int width, int height, bool interlaced, std::vector<GifByteType>& raster,
                const std::atomic<bool>* stop) {
    raster.assign(static_cast<std::size_t>(width) * height, 0);
    const auto readLine = [&](int y) {
        return !(stop != nullptr && stop->load(std::memory_order_relaxed)) &&
               DGifGetLine(gif, raster.data() + static_cast<std::size_t>(y) * width, width) != GIF_ERROR;
    };
    if (!interlaced) {
        for (int y = 0; y < height; ++y) {
            if (!readLine(y)) {
                return false;
            }
        }
        return true;
    }
    constexpr int kOffsets[] = {0, 4, 2, 1};
    constexpr int kJumps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = kOffsets[pass]; y < height; y += kJumps[pass]) {
            if (!readLine(y)) {
                return false;
            }
        }
    }
    return true;
}

// Draws the frame's opaque pixels onto the canvas, cut to the canvas.
void compose(std::vector<std::uint8_t>& canvas, int w, int h, const GifImageDesc& desc,
             const std::vector<GifByteType>& raster, const ColorMapObject& colours, int transparent) {
    for (int y = 0; y < desc.Height; ++y) {
        const int cy = desc.Top + y;
        if (cy < 0 || cy >= h) {
            continue;
        }
        for (int x = 0; x < desc.Width; ++x) {
            const int cx = desc.Left + x;
            if (cx < 0 || cx >= w) {
                continue;
            }
            const int index = raster[static_cast<std::size_t>(y) * desc.Width + x];
            if (index == transparent || index >= colours.ColorCount) {
                continue;
            }
            const GifColorType& c = colours.Colors[index];
            std::uint8_t* p = canvas.data() + (static_cast<std::size_t>(cy) * w + cx) * 4;
            p[0] = c.Red;
            p[1] = c.Green;
            p[2] = c.Blue;
            p[3] = 255;
        }
    }
}

// The worker the service context's animators share, made on first use in threads mode, and the
// stop switches of the decodings handed to it. When the context goes (the process's exit), every
// decoding still under way is stopped before the worker is let go, so that the exit waits for
// no more than a row.
struct GIFDecodingSlot {
    std::mutex mutex;
    std::shared_ptr<QueueExecutor> executor;
    std::vector<std::weak_ptr<std::atomic<bool>>> stops;

    ~GIFDecodingSlot() {
        for (const auto& weak : stops) {
            if (auto stop = weak.lock()) {
                stop->store(true);
            }
        }
        executor.reset();
    }
};

std::shared_ptr<QueueExecutor> defaultFrameDecodeExecutor(const std::shared_ptr<std::atomic<bool>>& stop) {
    auto slot = ServiceContext::current().get<GIFDecodingSlot>();
    std::lock_guard lock(slot->mutex);
    if (!slot->executor) {
        slot->executor = decodeWorker("GIF decoding");
    }
    std::erase_if(slot->stops, [](const auto& weak) { return weak.expired(); });
    slot->stops.push_back(stop);
    return slot->executor;
}

bool looksLikeGIF(const Data& data) {
    static constexpr std::uint8_t kSignature[] = {'G', 'I', 'F', '8'};
    return data.size() >= sizeof(kSignature) &&
           std::equal(std::begin(kSignature), std::end(kSignature), data.data());
}

// The size to keep the frames of a GIF loaded as `loaded` at: that of the first frame shrunk by
// the same whole factor. A picture shrunk by f has sides rounded up (801 × 601 halved is
// 401 × 301), so its own size, taken as a target, would ask for a factor just under f and keep
// the frames at full size; the factor is found from the canvas instead: the largest whose
// rounded-up sides still cover the loaded picture.
std::optional<ImageDecodeTarget> framesTargetFor(const UIImage& loaded, const Data& data) {
    if (loaded.isEmpty()) {
        return std::nullopt;
    }
    const auto shownWidth = static_cast<std::int64_t>(loaded.pixelWidth());
    const auto shownHeight = static_cast<std::int64_t>(loaded.pixelHeight());
    const ImageDecodeTarget asShown{{static_cast<double>(shownWidth), static_cast<double>(shownHeight)},
                                    false};
    const ImageHeaderSize canvas = readImageHeaderSize(data.bytes());
    if (!canvas.found() || shownWidth <= 0 || shownHeight <= 0) {
        return asShown;
    }
    const std::int64_t width = canvas.width;
    const std::int64_t height = canvas.height;
    const auto roundedUp = [](std::int64_t side, std::int64_t factor) {
        return (side + factor - 1) / factor;
    };
    std::int64_t factor = 1;
    while (factor < std::max(width, height) && roundedUp(width, factor + 1) >= shownWidth &&
           roundedUp(height, factor + 1) >= shownHeight) {
        ++factor;
    }
    if (factor < 2) {
        return asShown;
    }
    // Just under the canvas divided by the factor, so that the decoding's factor comes out whole.
    const double under = 1 - 1e-9;
    return ImageDecodeTarget{{static_cast<double>(width) / static_cast<double>(factor) * under,
                              static_cast<double>(height) / static_cast<double>(factor) * under},
                             false};
}

// The GIFs whose animation a limit ended, said once each in a service context: every bubble
// that shows one animates it.
struct LimitsReported {
    std::set<std::string> lines;
};

void reportLimitReached(const std::string& line) {
    auto reported = ServiceContext::current().get<LimitsReported>();
    if (reported->lines.size() >= 256) {
        reported->lines.clear();
    }
    if (reported->lines.insert(line).second) {
        Logger::shared().logUngated(
            LogEntry{LogLevel::Warning, line, std::nullopt, {}, std::source_location::current()});
    }
}

}  // namespace

Result<std::vector<GIFFrame>> decodeGIFFrames(const Data& data, const ImageDecodeLimits& limits,
                                              const std::optional<ImageDecodeTarget>& target,
                                              std::string* limitReached) {
    GifSource source{data.bytes().data(), data.bytes().size()};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, readGif, &error));
    if (!gif) {
        return gifError(1, "data is not a GIF");
    }
    const auto width = static_cast<std::uint64_t>(std::max(gif->SWidth, 0));
    const auto height = static_cast<std::uint64_t>(std::max(gif->SHeight, 0));
    if (!withinLimits(width, height, limits)) {
        return gifError(3, "GIF canvas of " + std::to_string(width) + "x" + std::to_string(height) +
                               " pixels is above the decoding limit");
    }

    const int w = gif->SWidth;
    const int h = gif->SHeight;
    // The canvas is full size, as frames draw anywhere on it; each frame keeps a copy shrunk
    // for the target.
    const int factor = shrinkFactorFor(w, h, target);
    Bitmap canvasBitmap(w, h);
    std::vector<std::uint8_t>& canvas = canvasBitmap.rgba;
    std::vector<GifByteType> raster;
    std::vector<GIFFrame> frames;
    std::uint64_t framePixelsRead = 0;
    std::uint64_t canvasPixelsMade = 0;
    const GraphicsControlBlock noControl{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    GraphicsControlBlock control = noControl;
    // A stream broken after some frames keeps the frames read so far.
    for (bool done = false; !done;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) {
            break;
        }
        switch (record) {
            case EXTENSION_RECORD_TYPE: {
                int code = 0;
                GifByteType* block = nullptr;
                if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) {
                    done = true;
                    break;
                }
                if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
                    DGifExtensionToGCB(block[0], block + 1, &control);
                }
                while (block != nullptr) {
                    if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) {
                        done = true;
                        break;
                    }
                }
                break;
            }
            case IMAGE_DESC_RECORD_TYPE: {
                if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
                    done = true;
                    break;
                }
                const GifImageDesc desc = gif->Image;
                // Each frame is held to the limits before its pixels are read. The pixels the
                // frames decode (their own size, whatever the canvas) and the canvas-sized
                // frames they make each stay under the pixel limit in all, and so does the
                // number of frames: a small file cannot make the decoding long or large.
                const auto framePixels = static_cast<std::uint64_t>(std::max(desc.Width, 0)) *
                                         static_cast<std::uint64_t>(std::max(desc.Height, 0));
                const bool tooMany = frames.size() >= static_cast<std::size_t>(std::max(limits.maxFrames, 1));
                if (tooMany ||
                    !withinLimits(static_cast<std::uint64_t>(std::max(desc.Width, 0)),
                                  static_cast<std::uint64_t>(std::max(desc.Height, 0)), limits) ||
                    framePixelsRead + framePixels > limits.maxPixels ||
                    canvasPixelsMade + width * height > limits.maxPixels) {
                    if (limitReached != nullptr && !frames.empty()) {
                        *limitReached =
                            "The GIF of " + std::to_string(width) + "x" + std::to_string(height) +
                            " pixels plays its first " + std::to_string(frames.size()) + " frame" +
                            (frames.size() == 1 ? "" : "s") + " only: " +
                            (tooMany ? "it has more than " + std::to_string(limits.maxFrames) + " frames"
                                     : "its frames would pass " + std::to_string(limits.maxPixels) +
                                           " decoded pixels in all") +
                            ", the decoding limit";
                    }
                    done = true;
                    break;
                }
                if (!readRaster(gif.get(), desc.Width, desc.Height, desc.Interlace, raster,
                                limits.stop.get())) {
                    done = true;
                    break;
                }
                framePixelsRead += framePixels;
                const ColorMapObject* colours = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
                const std::vector<std::uint8_t> before =
                    control.DisposalMode == DISPOSE_PREVIOUS ? canvas : std::vector<std::uint8_t>();
                if (colours != nullptr) {
                    compose(canvas, w, h, desc, raster, *colours, control.TransparentColor);
                }
                auto bitmap =
                    factor >= 2 ? shrinkBitmap(canvasBitmap, factor) : std::make_shared<Bitmap>(canvasBitmap);
                const double delay = control.DelayTime * 0.01;
                frames.push_back({UIImage(bitmap), delay < kMinimumDelay ? kDefaultDelay : delay});
                canvasPixelsMade += width * height;

                if (control.DisposalMode == DISPOSE_BACKGROUND) {
                    for (int y = std::max(desc.Top, 0); y < std::min(desc.Top + desc.Height, h); ++y) {
                        for (int x = std::max(desc.Left, 0); x < std::min(desc.Left + desc.Width, w); ++x) {
                            std::memset(canvas.data() + (static_cast<std::size_t>(y) * w + x) * 4, 0, 4);
                        }
                    }
                } else if (control.DisposalMode == DISPOSE_PREVIOUS) {
                    canvas = before;
                }
                control = noControl;
                break;
            }
            case TERMINATE_RECORD_TYPE:
            default:
                done = true;
                break;
        }
    }
    if (limits.stop && limits.stop->load()) {
        return gifError(4, "the decoding of the frames was stopped");
    }
    if (frames.empty()) {
        return gifError(2, "GIF data holds no readable frame");
    }
    return frames;
}

GIFAnimator::GIFAnimator(std::weak_ptr<UIView> view) : m_view(std::move(view)) {}

GIFAnimator::~GIFAnimator() {
    m_nextFrame.cancel();
    m_stopDecoding->store(true);
}

bool GIFAnimator::animate(const Data& gifData, int loopCount, Completion completion) {
    return start(gifData, loopCount, std::move(completion), std::nullopt, std::nullopt);
}

bool GIFAnimator::animate(const UIImage& loaded, int loopCount, Completion completion) {
    const auto& data = loaded.animatedData();
    if (!data) {
        reset();
        return false;
    }
    return start(*data, loopCount, std::move(completion), loaded, framesTargetFor(loaded, *data));
}

bool GIFAnimator::start(const Data& gifData, int loopCount, Completion completion,
                        std::optional<UIImage> firstFrame, std::optional<ImageDecodeTarget> target) {
    reset();
    if (!looksLikeGIF(gifData)) {
        return false;
    }
    m_loopCount = std::max(loopCount, 0);
    m_completion = std::move(completion);
    m_animating = true;
    if (firstFrame && !firstFrame->isEmpty()) {
        m_firstFrame = std::move(firstFrame);
        markForDisplay();
    }
    std::weak_ptr<GIFAnimator> weak = weak_from_this();
    // The job holds plain values only: nothing of the animator's is released on the worker.
    ImageDecodeLimits limits;
    limits.stop = m_stopDecoding;
    auto job = [weak, generation = m_generation, data = gifData, target, limits] {
        std::string limitReached;
        auto frames = decodeGIFFrames(data, limits, target, &limitReached);
        post(
            [weak, generation, frames = std::move(frames), limitReached = std::move(limitReached)]() mutable {
                auto self = weak.lock();
                if (!self || self->m_generation != generation) {
                    return;  // reset or animated anew while the frames decoded
                }
                if (!limitReached.empty()) {
                    reportLimitReached(limitReached);
                }
                if (!frames) {
                    self->reset();
                    return;
                }
                self->play(std::move(frames.value()));
            });
    };
    runDecoding(m_decodeExecutor ? m_decodeExecutor : defaultFrameDecodeExecutor(m_stopDecoding),
                std::move(job));
    return true;
}

void GIFAnimator::setDecodeExecutor(std::shared_ptr<QueueExecutor> executor) {
    m_decodeExecutor = std::move(executor);
}

void GIFAnimator::play(std::vector<GIFFrame> frames) {
    m_frames = std::move(frames);
    m_firstFrame.reset();
    markForDisplay();
    scheduleNextFrame();
}

void GIFAnimator::reset() {
    ++m_generation;
    // The frames being decoded for the earlier GIF are no longer wanted.
    m_stopDecoding->store(true);
    m_stopDecoding = std::make_shared<std::atomic<bool>>(false);
    m_nextFrame.cancel();
    const bool hadFrames = !m_frames.empty() || m_shownIndex.has_value() || m_firstFrameShown;
    m_frames.clear();
    m_firstFrame.reset();
    m_firstFrameShown = false;
    m_index = 0;
    m_shownIndex.reset();
    m_loopsDone = 0;
    m_animating = false;
    m_completion = nullptr;
    if (hadFrames) {
        if (auto* animatable = dynamic_cast<GIFAnimatable*>(m_view.lock().get())) {
            animatable->displayGifFrame(std::nullopt);
        }
    }
}

void GIFAnimator::updateImageIfNeeded() {
    const bool firstFrameDue = m_frames.empty() && m_firstFrame && !m_firstFrameShown;
    if (!firstFrameDue && (m_frames.empty() || m_shownIndex == m_index)) {
        return;
    }
    auto view = m_view.lock();
    auto* animatable = dynamic_cast<GIFAnimatable*>(view.get());
    if (animatable == nullptr) {
        return;
    }
    if (firstFrameDue) {
        m_firstFrameShown = true;
        animatable->displayGifFrame(m_firstFrame);
        return;
    }
    m_shownIndex = m_index;
    animatable->displayGifFrame(m_frames[m_index].image);
}

std::optional<UIImage> GIFAnimator::activeFrame() const {
    if (m_frames.empty()) {
        return m_firstFrame;
    }
    return m_frames[m_index].image;
}

void GIFAnimator::scheduleNextFrame() {
    if (m_frames.size() < 2 && m_loopCount == 0) {
        return;  // a still GIF played for ever never changes
    }
    std::weak_ptr<GIFAnimator> weak = weak_from_this();
    m_nextFrame = postAfter(m_frames[m_index].duration, [weak] {
        if (auto self = weak.lock()) {
            self->advance();
        }
    });
}

void GIFAnimator::advance() {
    if (!m_animating) {
        return;
    }
    if (m_index + 1 < m_frames.size()) {
        ++m_index;
    } else {
        ++m_loopsDone;
        if (m_loopCount > 0 && m_loopsDone >= m_loopCount) {
            m_animating = false;
            if (auto completion = std::move(m_completion)) {
                m_completion = nullptr;
                completion();
            }
            return;
        }
        m_index = 0;
    }
    markForDisplay();
    scheduleNextFrame();
}

void GIFAnimator::markForDisplay() {
    if (auto view = m_view.lock()) {
        view->layer()->setNeedsDisplay();
    }
}

}  // namespace pf
