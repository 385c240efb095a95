#include "apps/gallery/GalleryPicture.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "apps/gallery/GalleryStage.hpp"
#include "platform/gfx/Bitmap.hpp"
#include "platform/render/DrawingContext.hpp"
#include "platform/render/UIGraphics.hpp"
#include "platform/render/ViewRenderer.hpp"
#include "platform/ui/core/SystemKeyboard.hpp"

namespace gallery {

namespace {

const pf::UIColor kKeyboardPanel{0.82, 0.83, 0.85, 1};
const pf::UIColor kKey = pf::UIColor::white();

// Rows of blank keys, as the system keyboard shows its letters.
void drawSystemKeys(pf::DrawingContext& ctx, const pf::Rect& frame) {
    ctx.setFillColor(kKeyboardPanel);
    ctx.fill(frame);
    const int keysPerRow[] = {10, 9, 7, 3};
    const pf::CGFloat rowHeight = (frame.height() - 8) / 4;
    const pf::CGFloat keyWidth = (frame.width() - 6) / 10;
    ctx.setFillColor(kKey);
    for (int row = 0; row < 4; ++row) {
        const int keys = keysPerRow[row];
        const pf::CGFloat width = row == 3 ? keyWidth * 10 / 3 : keyWidth;
        const pf::CGFloat start = frame.minX() + (frame.width() - width * keys) / 2;
        for (int key = 0; key < keys; ++key) {
            const pf::Rect rect{start + width * key + 3, frame.minY() + 8 + rowHeight * row + 3, width - 6,
                                rowHeight - 10};
            ctx.fill(rect);
        }
    }
}

}  // namespace

std::vector<Surface> surfaces(Stage& stage) {
    std::vector<Surface> result;
    result.push_back({stage.window(), {0, 0}, false, stage.window()->bounds().size});
    auto& keyboard = pf::SystemKeyboard::shared();
    if (!keyboard.isVisible()) {
        return result;
    }
    const pf::Rect frame = keyboard.frame();
    const auto& accessory = keyboard.shownAccessoryView();
    const pf::CGFloat accessoryHeight = accessory ? std::max<pf::CGFloat>(accessory->frame().height(), 0) : 0;
    const pf::CGFloat keysHeight = frame.height() - accessoryHeight;
    if (accessory && accessoryHeight > 0) {
        accessory->setFrame({0, 0, frame.width(), accessoryHeight});
        accessory->layoutIfNeeded();
        result.push_back({accessory, frame.origin, false, {frame.width(), accessoryHeight}});
    }
    const pf::Point keysOrigin{frame.minX(), frame.minY() + accessoryHeight};
    if (const auto& input = keyboard.shownInputView()) {
        input->setFrame({0, 0, frame.width(), keysHeight});
        input->layoutIfNeeded();
        result.push_back({input, keysOrigin, false, {frame.width(), keysHeight}});
    } else {
        result.push_back({nullptr, keysOrigin, true, {frame.width(), keysHeight}});
    }
    return result;
}

std::optional<pf::UIImage> picture(Stage& stage) {
    auto ctx = pf::DrawingContext::makeImageContext(stage.window()->bounds().size, true, kPictureScale);
    if (!ctx) {
        return std::nullopt;
    }
    for (const auto& surface : surfaces(stage)) {
        if (surface.systemKeys) {
            drawSystemKeys(*ctx, {surface.origin, surface.size});
            continue;
        }
        ctx->saveGState();
        ctx->translateBy(surface.origin.x, surface.origin.y);
        pf::ViewRenderer::render(*surface.view, *ctx);
        ctx->restoreGState();
    }
    return ctx->makeImage();
}

pf::Result<void> writePNG(const pf::UIImage& image, const std::filesystem::path& path) {
    auto png = image.pngData();
    if (!png) {
        return png.error();
    }
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    out.close();
    if (!out) {
        return pf::Error{"gallery", 1, "could not write " + path.string()};
    }
    return pf::Result<void>::success();
}

pf::Result<pf::UIImage> readPNG(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return pf::Error{"gallery", 2, "cannot read " + path.string()};
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    return pf::UIImage::decode(bytes.str(), kPictureScale);
}

std::string Comparison::summary() const {
    if (!sameSize) {
        return "the pictures differ in size";
    }
    std::ostringstream out;
    out << differing << " pixels differ by more than " << kChannelTolerance << " (at most "
        << kMaxDifferingPixels << " may; worst channel difference " << worst << ")";
    return out.str();
}

Comparison compare(const pf::UIImage& actual, const pf::UIImage& reference) {
    Comparison result;
    const auto& a = actual.pixels();
    const auto& e = reference.pixels();
    if (!a || !e || a->width != e->width || a->height != e->height) {
        return result;
    }
    result.sameSize = true;
    auto diff = std::make_shared<pf::Bitmap>(a->width, a->height);
    for (int y = 0; y < a->height; ++y) {
        for (int x = 0; x < a->width; ++x) {
            const std::uint8_t* pa = a->pixel(x, y);
            const std::uint8_t* pe = e->pixel(x, y);
            int delta = 0;
            for (int c = 0; c < 4; ++c) {
                delta = std::max(delta, std::abs(pa[c] - pe[c]));
            }
            result.worst = std::max(result.worst, delta);
            std::uint8_t* out = diff->pixel(x, y);
            if (delta > Comparison::kChannelTolerance) {
                ++result.differing;
                out[0] = 255;
                out[1] = 0;
                out[2] = 255;
            } else {
                // The reference, faded, so that the differences stand out where they are.
                const int grey = (pe[0] * 30 + pe[1] * 59 + pe[2] * 11) / 100;
                const auto faded = static_cast<std::uint8_t>(200 + grey * 55 / 255);
                out[0] = out[1] = out[2] = faded;
            }
            out[3] = 255;
        }
    }
    result.difference = pf::UIImage(diff, kPictureScale);
    return result;
}

}  // namespace gallery
