#include "platform/components/GIFAnimator.hpp"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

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
    std::memcpy(into, source->data + source->offset, n);
    source->offset += n;
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

}  // namespace

Result<std::vector<GIFFrame>> decodeGIFFrames(const Data& data, const ImageDecodeLimits& limits) {
    GifSource source{data.bytes().data(), data.bytes().size()};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, readGif, &error));
    if (!gif) {
        return gifError(1, "data is not a GIF");
    }
    const auto width = static_cast<std::uint64_t>(std::max(gif->SWidth, 0));
    const auto height = static_cast<std::uint64_t>(std::max(gif->SHeight, 0));
    if (width == 0 || height == 0 || width > static_cast<std::uint64_t>(limits.maxDimension) ||
        height > static_cast<std::uint64_t>(limits.maxDimension) || width * height > limits.maxPixels) {
        return gifError(3, "GIF canvas of " + std::to_string(width) + "x" + std::to_string(height) +
                               " pixels is above the decoding limit");
    }
    if (DGifSlurp(gif.get()) == GIF_ERROR && gif->ImageCount == 0) {
        return gifError(2, "GIF data is corrupt");
    }

    const int w = gif->SWidth;
    const int h = gif->SHeight;
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(w) * h * 4, 0);
    std::vector<GIFFrame> frames;
    std::uint64_t pixelsUsed = 0;
    for (int i = 0; i < gif->ImageCount; ++i) {
        if (pixelsUsed + width * height > limits.maxPixels) {
            break;
        }
        const SavedImage& image = gif->SavedImages[i];
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        DGifSavedExtensionToGCB(gif.get(), i, &control);
        const ColorMapObject* colours = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        if (colours == nullptr || image.RasterBits == nullptr) {
            continue;
        }
        const std::vector<std::uint8_t> before =
            control.DisposalMode == DISPOSE_PREVIOUS ? canvas : std::vector<std::uint8_t>();
        const int left = image.ImageDesc.Left;
        const int top = image.ImageDesc.Top;
        for (int y = 0; y < image.ImageDesc.Height; ++y) {
            const int cy = top + y;
            if (cy < 0 || cy >= h) {
                continue;
            }
            for (int x = 0; x < image.ImageDesc.Width; ++x) {
                const int cx = left + x;
                if (cx < 0 || cx >= w) {
                    continue;
                }
                const int index = image.RasterBits[static_cast<std::size_t>(y) * image.ImageDesc.Width + x];
                if (index == control.TransparentColor || index >= colours->ColorCount) {
                    continue;
                }
                const GifColorType& c = colours->Colors[index];
                std::uint8_t* p = canvas.data() + (static_cast<std::size_t>(cy) * w + cx) * 4;
                p[0] = c.Red;
                p[1] = c.Green;
                p[2] = c.Blue;
                p[3] = 255;
            }
        }
        auto bitmap = std::make_shared<Bitmap>(w, h);
        bitmap->rgba = canvas;
        const double delay = control.DelayTime * 0.01;
        frames.push_back({UIImage(bitmap), delay < kMinimumDelay ? kDefaultDelay : delay});
        pixelsUsed += width * height;

        if (control.DisposalMode == DISPOSE_BACKGROUND) {
            for (int y = std::max(top, 0); y < std::min(top + image.ImageDesc.Height, h); ++y) {
                for (int x = std::max(left, 0); x < std::min(left + image.ImageDesc.Width, w); ++x) {
                    std::memset(canvas.data() + (static_cast<std::size_t>(y) * w + x) * 4, 0, 4);
                }
            }
        } else if (control.DisposalMode == DISPOSE_PREVIOUS) {
            canvas = before;
        }
    }
    if (frames.empty()) {
        return gifError(2, "GIF data holds no frame");
    }
    return frames;
}

GIFAnimator::GIFAnimator(std::weak_ptr<UIView> view) : m_view(std::move(view)) {}

GIFAnimator::~GIFAnimator() {
    m_nextFrame.cancel();
}

bool GIFAnimator::animate(const Data& gifData, int loopCount, Completion completion) {
    reset();
    auto frames = decodeGIFFrames(gifData);
    if (!frames) {
        return false;
    }
    m_frames = std::move(frames.value());
    m_loopCount = std::max(loopCount, 0);
    m_completion = std::move(completion);
    m_animating = true;
    markForDisplay();
    scheduleNextFrame();
    return true;
}

void GIFAnimator::reset() {
    m_nextFrame.cancel();
    const bool hadFrames = !m_frames.empty() || m_shownIndex.has_value();
    m_frames.clear();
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
    if (m_frames.empty() || m_shownIndex == m_index) {
        return;
    }
    auto view = m_view.lock();
    auto* animatable = dynamic_cast<GIFAnimatable*>(view.get());
    if (animatable == nullptr) {
        return;
    }
    m_shownIndex = m_index;
    animatable->displayGifFrame(m_frames[m_index].image);
}

std::optional<UIImage> GIFAnimator::activeFrame() const {
    if (m_frames.empty()) {
        return std::nullopt;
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
