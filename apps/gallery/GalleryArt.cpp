/*
 * Draws pictures from plain shapes and numbers, so the same arguments describe the same picture
 * without any asset on disk. The still images are painted into a bitmap context, back to front,
 * with shapes placed as fractions of the requested size. The animated one is computed pixel by
 * pixel and encoded in memory through giflib. `registerHostImages` puts two of the still images
 * into the shared resource registry, and has to run before code that looks them up by name.
 */
#include "apps/gallery/GalleryArt.hpp"

#include <gif_lib.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/gfx/UIBezierPath.hpp"
#include "platform/render/DrawingContext.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/ResourceRegistry.hpp"

namespace gallery::art {

namespace {

// Pixels per point of the drawn images: a landscape of 240 × 180 points has 480 × 360 pixels.
constexpr double kScale = 2;

// Joins the points in the given order and closes the outline back to the first. `points` must not
// be empty, because the first one is read without a test.
pf::UIBezierPath polygon(const std::vector<pf::Point>& points) {
    pf::UIBezierPath path;
    path.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) {
        path.addLineTo(points[i]);
    }
    path.close();
    return path;
}

}  // namespace

pf::UIImage landscape(double width, double height) {
    auto ctx = pf::DrawingContext::makeImageContext({width, height}, true, kScale);
    ctx->setFillColor(pf::UIColor{0.62, 0.82, 0.95, 1});
    ctx->fill({0, 0, width, height});
    ctx->setFillColor(pf::UIColor{1.0, 0.8, 0.3, 1});
    ctx->fillEllipse({width * 0.68, height * 0.12, height * 0.28, height * 0.28});
    ctx->setFillColor(pf::UIColor{0.35, 0.65, 0.4, 1});
    // Both hills are ellipses larger than the part that shows; the image edge cuts off the rest.
    // At 240 × 180 this one runs from x -48 to 168 with its top at y 99, and the next covers part
    // of it. The sun is painted earlier, so a hill would hide it where they meet.
    ctx->fillEllipse({-width * 0.2, height * 0.55, width * 0.9, height * 0.9});
    ctx->setFillColor(pf::UIColor{0.25, 0.52, 0.33, 1});
    ctx->fillEllipse({width * 0.35, height * 0.62, width * 0.9, height * 0.9});
    return *ctx->makeImage();
}

pf::UIImage star(double side) {
    auto ctx = pf::DrawingContext::makeImageContext({side, side}, false, kScale);
    std::vector<pf::Point> points;
    // The centre sits 4% low because the lower tips reach less far than the top one. With side 48
    // the star spans about y 1.9 to 45.3, nearly even margins.
    const double cx = side / 2, cy = side / 2 + side * 0.04;
    for (int i = 0; i < 10; ++i) {
        // Even points are the tips and odd ones the notches, 36 degrees apart, starting straight
        // up because y grows downwards.
        const double radius = (i % 2 == 0 ? 0.5 : 0.2) * side;
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        points.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
    }
    ctx->setFillColor(pf::UIColor::black());
    ctx->fillPath(polygon(points));
    return *ctx->makeImage();
}

pf::UIImage avatar(double side, const pf::UIColor& colour) {
    auto ctx = pf::DrawingContext::makeImageContext({side, side}, true, kScale);
    ctx->setFillColor(pf::UIColor{0.93, 0.95, 0.98, 1});
    ctx->fill({0, 0, side, side});
    ctx->setFillColor(colour);
    ctx->fillEllipse({side * 0.3, side * 0.16, side * 0.4, side * 0.4});
    // Starts below the circle and runs to 1.3 times the side, so the bottom edge cuts it and the
    // two shapes read as head and shoulders.
    ctx->fillEllipse({side * 0.14, side * 0.6, side * 0.72, side * 0.7});
    return *ctx->makeImage();
}

std::string gif(int width, int height) {
    std::string bytes;
    int error = 0;
    GifFileType* file = EGifOpen(
        &bytes,
        [](GifFileType* gif, const GifByteType* data, int length) {
            // giflib hands over the encoded data in pieces; `UserData` is the `bytes` pointer
            // given to `EGifOpen`. Returning the full length reports the piece as written.
            static_cast<std::string*>(gif->UserData)
                ->append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
            return length;
        },
        &error);
    if (!file) {
        return bytes;
    }
    // Sky, sun, hill, darker hill.
    const GifColorType colours[4] = {{158, 209, 242}, {255, 204, 77}, {89, 166, 102}, {64, 133, 84}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EGifSetGifVersion(file, true);
    EGifPutScreenDesc(file, width, height, 2, 0, map);
    for (int frame = 0; frame < 2; ++frame) {
        const unsigned char control[4] = {0, 50, 0, 0};  // half a second per frame
        EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, 4, control);
        EGifPutImageDesc(file, 0, 0, width, height, false, nullptr);
        // With height 100 the sun covers y 41 to 69 in the first frame, where the hill edge can
        // hide its lower part, and 16 to 44 in the second.
        const double sunX = width * 0.7, sunY = height * (frame == 0 ? 0.55 : 0.3), sunR = height * 0.14;
        std::vector<GifPixelType> line(static_cast<std::size_t>(width));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                GifPixelType c = 0;
                if (std::hypot(x - sunX, y - sunY) < sunR) {
                    c = 1;
                }
                // The later tests overwrite the earlier ones, so the hills lie in front of the sun
                // and the darker hill in front of the other.
                if (y > height * 0.65 + std::sin(x * 0.05) * height * 0.08) {
                    c = 2;
                }
                if (y > height * 0.85 - x * 0.1) {
                    c = 3;
                }
                line[static_cast<std::size_t>(x)] = c;
            }
            EGifPutLine(file, line.data(), width);
        }
    }
    // Closing finishes the stream through the write callback, so `bytes` is complete only after
    // this call.
    EGifCloseFile(file, &error);
    GifFreeMapObject(map);
    return bytes;
}

std::string png(const pf::UIImage& image) {
    auto data = image.pngData();
    // An image that cannot be encoded gives an empty string, not an error.
    return data ? data->toString() : std::string();
}

void registerHostImages() {
    const std::string bundle = pf::Bundle::main()->name();
    auto registry = pf::ResourceRegistry::shared();
    registry->add(pf::kImageKind, bundle, "onboarding_welcome", landscape(240, 180));
    // A host ships its rating star as a template image, so that the view tints it.
    registry->add(pf::kImageKind, bundle, "rating",
                  star(24).withRenderingMode(pf::UIImageRenderingMode::alwaysTemplate));
}

}  // namespace gallery::art
