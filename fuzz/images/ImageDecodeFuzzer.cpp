// Feeds arbitrary bytes to the image decoders: the still image (PNG, JPEG or the first GIF
// frame) and every frame of an animated GIF, under a small pixel limit so that each run stays
// quick. A decoded image must keep within the limit, and its bitmap must hold exactly the
// pixels its size says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/components/GIFAnimator.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/values/Data.hpp"

namespace {

pf::ImageDecodeLimits limits() {
    pf::ImageDecodeLimits small;
    small.maxPixels = 1u << 20;
    small.maxDimension = 4096;
    return small;
}

void check(const pf::UIImage& image) {
    const auto& bitmap = image.pixels();
    if (!bitmap) {
        std::abort();
    }
    const auto width = static_cast<std::uint64_t>(bitmap->width);
    const auto height = static_cast<std::uint64_t>(bitmap->height);
    if (bitmap->width <= 0 || bitmap->height <= 0 || width * height > limits().maxPixels ||
        bitmap->width > limits().maxDimension || bitmap->height > limits().maxDimension ||
        bitmap->byteCount() != width * height * 4 || image.pixelWidth() != bitmap->width ||
        image.pixelHeight() != bitmap->height) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (auto image = pf::UIImage::decode(bytes, 1.0, limits())) {
        check(image.value());
    }
    if (auto frames =
            pf::decodeGIFFrames(pf::Data(std::vector<std::uint8_t>(bytes.begin(), bytes.end())), limits())) {
        for (const pf::GIFFrame& frame : frames.value()) {
            check(frame.image);
        }
    }
    return 0;
}
