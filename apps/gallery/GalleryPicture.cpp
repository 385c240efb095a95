/*
 * Draws a stage's surfaces into an image, moves such images to and from PNG files, and compares
 * two of them pixel by pixel. Files are read back at the scale the pictures are drawn at, so a
 * stored reference can be set against a fresh picture. Failures come back as values: an empty
 * optional, an error, or a comparison that does not match.
 */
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

namespace gallery {

std::vector<Surface> surfaces(Stage& stage) {
    return {{stage.window(), {0, 0}, stage.window()->bounds().size}};
}

std::optional<pf::UIImage> picture(Stage& stage) {
    auto ctx = pf::DrawingContext::makeImageContext(stage.window()->bounds().size, true, kPictureScale);
    if (!ctx) {
        return std::nullopt;
    }
    for (const auto& surface : surfaces(stage)) {
        // Saving and restoring the state keeps one surface's shift from adding to the next one's.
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
    // A failure here needs no report of its own: without the folder the file cannot be opened, and
    // the test after closing catches that.
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    // Closing flushes what is still buffered, so the stream is tested only afterwards; a late
    // write error would be missed otherwise.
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
    // Missing pixels count as a difference in size: `sameSize` stays false, no difference image is
    // made and matches() is false.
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
                // The widest gap of the four channels decides: (200, 100, 50, 255) against (190,
                // 160, 50, 255) gives 60, which counts as differing, while a gap of exactly 48
                // does not.
                delta = std::max(delta, std::abs(pa[c] - pe[c]));
            }
            // Taken over all pixels, so `worst` can be above zero while `differing` is zero.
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
                // Squeezes grey 0 to 255 into 200 to 255: 128 becomes 200 + 27 = 227.
                const auto faded = static_cast<std::uint8_t>(200 + grey * 55 / 255);
                out[0] = out[1] = out[2] = faded;
            }
            // Opaque whatever the alpha of the inputs, so that a difference in alpha alone shows
            // as well.
            out[3] = 255;
        }
    }
    result.difference = pf::UIImage(diff, kPictureScale);
    return result;
}

}  // namespace gallery
