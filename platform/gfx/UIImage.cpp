/*
 * Holds an image as a shared State that is constant once wrapped, so a changed image is a new one.
 * The with-methods copy the State, set one field and wrap the copy, while the bitmap stays shared
 * between old and new. Cropping works on stored pixels, before orientation; size() and
 * uprightPixels() take the orientation into account.
 */
#include "platform/gfx/UIImage.hpp"

#include <algorithm>
#include <cmath>

namespace pf {

// Filled in only while a constructor or method is building it. Null `pixels` means an empty image,
// whose other fields can still be set and read.
struct UIImage::State {
    std::shared_ptr<const Bitmap> pixels;
    double scale = 1.0;
    UIImageOrientation orientation = UIImageOrientation::up;
    UIImageRenderingMode renderingMode = UIImageRenderingMode::automatic;
    std::optional<EdgeInsets> capInsets;
    std::optional<std::string> name;
    std::optional<Data> animatedData;
};

namespace {

// True for the orientations that swap width and height when shown.
bool turnsQuarter(UIImageOrientation o) {
    switch (o) {
        case UIImageOrientation::left:
        case UIImageOrientation::right:
        case UIImageOrientation::leftMirrored:
        case UIImageOrientation::rightMirrored:
            return true;
        default:
            return false;
    }
}

}  // namespace

UIImage::UIImage() : m_state(std::make_shared<State>()) {}

UIImage::UIImage(std::shared_ptr<const Bitmap> pixels, double scale, UIImageOrientation orientation) {
    auto state = std::make_shared<State>();
    state->pixels = std::move(pixels);
    // size() divides by the scale, so zero, negative, NaN and infinite values become 1.
    state->scale = (std::isfinite(scale) && scale > 0) ? scale : 1.0;
    state->orientation = orientation;
    m_state = std::move(state);
}

UIImage::UIImage(std::shared_ptr<const State> state) : m_state(std::move(state)) {}

// The rectangle is in stored pixels, whatever the scale and orientation; both carry over to the
// result.
std::optional<UIImage> UIImage::cropping(const Rect& pixelRect) const {
    const auto& src = m_state->pixels;
    if (!src || !std::isfinite(pixelRect.origin.x) || !std::isfinite(pixelRect.origin.y) ||
        !std::isfinite(pixelRect.size.width) || !std::isfinite(pixelRect.size.height)) {
        return std::nullopt;
    }
    // Whole pixels covered by the rectangle, cut to the bitmap.
    double x0 = std::max(0.0, std::floor(pixelRect.minX()));
    // Edges round outwards: 1.2 to 3.5 becomes 1 to 4, three pixels. Cutting to the bitmap also
    // keeps the int casts below in range.
    double y0 = std::max(0.0, std::floor(pixelRect.minY()));
    double x1 = std::min(static_cast<double>(src->width), std::ceil(pixelRect.maxX()));
    double y1 = std::min(static_cast<double>(src->height), std::ceil(pixelRect.maxY()));
    // Also catches a rectangle wholly outside: 120 to 140 in a bitmap 100 wide gives x0 = 120 and
    // x1 = 100.
    if (x1 <= x0 || y1 <= y0) {
        return std::nullopt;
    }
    int left = static_cast<int>(x0);
    int top = static_cast<int>(y0);
    auto out = std::make_shared<Bitmap>(static_cast<int>(x1) - left, static_cast<int>(y1) - top);
    // Four bytes a pixel. Rows are copied one by one because the source rows may be wider than the
    // result's.
    std::size_t rowBytes = static_cast<std::size_t>(out->width) * 4;
    for (int y = 0; y < out->height; ++y) {
        std::copy_n(src->pixel(left, top + y), rowBytes, out->pixel(0, y));
    }
    auto state = std::make_shared<State>(*m_state);
    state->pixels = std::move(out);
    // The name and animation data describe the whole picture, and the insets were measured from
    // its old edges, so none of them fits the cut-out.
    state->name.reset();
    state->animatedData.reset();
    state->capInsets.reset();
    return UIImage(std::shared_ptr<const State>(std::move(state)));
}

UIImage UIImage::withRenderingMode(UIImageRenderingMode mode) const {
    auto state = std::make_shared<State>(*m_state);
    state->renderingMode = mode;
    return UIImage(std::shared_ptr<const State>(std::move(state)));
}

UIImage UIImage::withName(std::string name) const {
    auto state = std::make_shared<State>(*m_state);
    state->name = std::move(name);
    return UIImage(std::shared_ptr<const State>(std::move(state)));
}

UIImage UIImage::withAnimatedData(Data gifData) const {
    auto state = std::make_shared<State>(*m_state);
    state->animatedData = std::move(gifData);
    return UIImage(std::shared_ptr<const State>(std::move(state)));
}

UIImage UIImage::resizableImage(const EdgeInsets& capInsets) const {
    // A negative, NaN or infinite inset becomes 0 and the other edges keep theirs.
    auto length = [](CGFloat value) { return std::isfinite(value) && value > 0 ? value : 0.0; };
    auto state = std::make_shared<State>(*m_state);
    state->capInsets = EdgeInsets{length(capInsets.top), length(capInsets.left), length(capInsets.bottom),
                                  length(capInsets.right)};
    return UIImage(std::shared_ptr<const State>(std::move(state)));
}

bool UIImage::isEmpty() const {
    return !m_state->pixels || m_state->pixels->width == 0;
}

Size UIImage::size() const {
    if (isEmpty()) {
        return {};
    }
    // Pixels over scale: 200 by 100 pixels at scale 2 gives 100 by 50, or 50 by 100 after a
    // quarter turn.
    double w = m_state->pixels->width / m_state->scale;
    double h = m_state->pixels->height / m_state->scale;
    return turnsQuarter(m_state->orientation) ? Size{h, w} : Size{w, h};
}

int UIImage::pixelWidth() const {
    return m_state->pixels ? m_state->pixels->width : 0;
}
int UIImage::pixelHeight() const {
    return m_state->pixels ? m_state->pixels->height : 0;
}
double UIImage::scale() const {
    return m_state->scale;
}
UIImageOrientation UIImage::imageOrientation() const {
    return m_state->orientation;
}
UIImageRenderingMode UIImage::renderingMode() const {
    return m_state->renderingMode;
}
const std::optional<EdgeInsets>& UIImage::capInsets() const {
    return m_state->capInsets;
}
const std::shared_ptr<const Bitmap>& UIImage::pixels() const {
    return m_state->pixels;
}
const std::optional<std::string>& UIImage::name() const {
    return m_state->name;
}
const std::optional<Data>& UIImage::animatedData() const {
    return m_state->animatedData;
}

// An upright or empty image returns its stored pointer without copying. Other orientations build a
// new bitmap on each call, so hold on to the result if it is needed repeatedly.
std::shared_ptr<const Bitmap> UIImage::uprightPixels() const {
    const auto& src = m_state->pixels;
    if (!src || m_state->orientation == UIImageOrientation::up) {
        return src;
    }
    const int w = src->width;
    const int h = src->height;
    const bool quarter = turnsQuarter(m_state->orientation);
    auto out = std::make_shared<Bitmap>(quarter ? h : w, quarter ? w : h);
    // For every upright pixel (u, v), the stored pixel it shows.
    for (int v = 0; v < out->height; ++v) {
        for (int u = 0; u < out->width; ++u) {
            int x = 0;
            int y = 0;
            switch (m_state->orientation) {
                case UIImageOrientation::up:
                    x = u, y = v;
                    break;
                case UIImageOrientation::down:
                    x = w - 1 - u, y = h - 1 - v;
                    break;
                // A stored 3 by 2 bitmap comes out 2 wide and 3 high; its top left (0, 0) shows
                // stored (2, 0), the old top right corner.
                case UIImageOrientation::left:  // shown turned 90° counter-clockwise
                    x = w - 1 - v, y = u;
                    break;
                // Clockwise: the stored bottom left corner comes to the top left.
                case UIImageOrientation::right:
                    x = v, y = h - 1 - u;
                    break;
                case UIImageOrientation::upMirrored:
                    x = w - 1 - u, y = v;
                    break;
                case UIImageOrientation::downMirrored:
                    x = u, y = h - 1 - v;
                    break;
                // Swaps the axes, a flip across the diagonal from the top left; rightMirrored
                // flips across the other diagonal.
                case UIImageOrientation::leftMirrored:
                    x = v, y = u;
                    break;
                case UIImageOrientation::rightMirrored:
                    x = w - 1 - v, y = h - 1 - u;
                    break;
            }
            std::copy_n(src->pixel(x, y), 4, out->pixel(u, v));
        }
    }
    return out;
}

}  // namespace pf
