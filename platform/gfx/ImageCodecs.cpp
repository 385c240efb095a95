// Decoding and encoding of UIImage: PNG (libpng's simplified API), JPEG (libjpeg-turbo) and
// the first frame of a GIF (giflib). Every decoder reads the dimensions first and refuses an
// image above the limits before it allocates the pixels.
// jpeglib.h needs FILE declared first.
#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "platform/gfx/UIImage.hpp"

namespace pf {

namespace {

Error imageError(std::int64_t code, const std::string& message) {
    return Error{kImageErrorDomain, code, message};
}

enum ErrorCode : std::int64_t {
    kUnknownFormat = 1,
    kCorrupt = 2,
    kTooLarge = 3,
    kEncodeFailed = 4,
    kEmptyImage = 5,
};

bool withinLimits(std::uint64_t width, std::uint64_t height, const ImageDecodeLimits& limits) {
    return width > 0 && height > 0 && width <= static_cast<std::uint64_t>(limits.maxDimension) &&
           height <= static_cast<std::uint64_t>(limits.maxDimension) && width * height <= limits.maxPixels;
}

Error tooLarge(std::uint64_t width, std::uint64_t height) {
    return imageError(kTooLarge, "image of " + std::to_string(width) + "x" + std::to_string(height) +
                                     " pixels is above the decoding limit");
}

// ---- PNG ----

Result<std::shared_ptr<Bitmap>> decodePng(std::span<const std::uint8_t> data,
                                          const ImageDecodeLimits& limits) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) {
        return imageError(kCorrupt, std::string("unreadable PNG: ") + image.message);
    }
    if (!withinLimits(image.width, image.height, limits)) {
        png_image_free(&image);
        return tooLarge(image.width, image.height);
    }
    image.format = PNG_FORMAT_RGBA;
    auto bitmap = std::make_shared<Bitmap>(static_cast<int>(image.width), static_cast<int>(image.height));
    if (!png_image_finish_read(&image, nullptr, bitmap->rgba.data(), 0, nullptr)) {
        std::string message = image.message;
        png_image_free(&image);
        return imageError(kCorrupt, "unreadable PNG: " + message);
    }
    return bitmap;
}

// ---- JPEG ----

struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpegErrorExit(j_common_ptr info) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->jump, 1);
}

void jpegSilence(j_common_ptr, int) {}

// The decoding steps that may jump out on an error; only trivially destructible objects live
// across the jump. Returns 0 on success, 1 on a decoding error, 2 when the image is too large.
int jpegDecodeInto(const std::uint8_t* data, std::size_t size, const ImageDecodeLimits& limits,
                   JpegErrorManager& errors, Bitmap* out, std::uint64_t* width, std::uint64_t* height) {
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jpegErrorExit;
    errors.base.emit_message = jpegSilence;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return 1;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    *width = info.image_width;
    *height = info.image_height;
    if (!withinLimits(info.image_width, info.image_height, limits)) {
        jpeg_destroy_decompress(&info);
        return 2;
    }
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    out->width = static_cast<int>(info.output_width);
    out->height = static_cast<int>(info.output_height);
    out->rgba.resize(static_cast<std::size_t>(out->width) * out->height * 4);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out->pixel(0, static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return 0;
}

Result<std::shared_ptr<Bitmap>> decodeJpeg(std::span<const std::uint8_t> data,
                                           const ImageDecodeLimits& limits) {
    auto bitmap = std::make_shared<Bitmap>();
    JpegErrorManager errors{};
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    int outcome = jpegDecodeInto(data.data(), data.size(), limits, errors, bitmap.get(), &width, &height);
    if (outcome == 1) {
        return imageError(kCorrupt, std::string("unreadable JPEG: ") + errors.message);
    }
    if (outcome == 2) {
        return tooLarge(width, height);
    }
    return bitmap;
}

int jpegEncodeFrom(const Bitmap& pixels, int quality, JpegErrorManager& errors, unsigned char** buffer,
                   unsigned long* size) {
    jpeg_compress_struct info;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jpegErrorExit;
    errors.base.emit_message = jpegSilence;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return 1;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, buffer, size);
    info.image_width = static_cast<JDIMENSION>(pixels.width);
    info.image_height = static_cast<JDIMENSION>(pixels.height);
    info.input_components = 4;
    info.in_color_space = JCS_EXT_RGBX;  // the alpha byte is skipped
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.pixel(0, static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return 0;
}

// ---- GIF ----

struct GifSource {
    std::span<const std::uint8_t> data;
    std::size_t offset = 0;
};

int gifRead(GifFileType* gif, GifByteType* into, int wanted) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    std::size_t n =
        std::min(static_cast<std::size_t>(std::max(wanted, 0)), source->data.size() - source->offset);
    if (n > 0) {  // empty data has no buffer to copy from
        std::memcpy(into, source->data.data() + source->offset, n);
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

// The first frame, drawn on a transparent canvas of the logical screen's size.
Result<std::shared_ptr<Bitmap>> decodeGif(std::span<const std::uint8_t> data,
                                          const ImageDecodeLimits& limits) {
    GifSource source{data, 0};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, gifRead, &error));
    if (!gif) {
        return imageError(kCorrupt, std::string("unreadable GIF: ") + GifErrorString(error));
    }
    if (!withinLimits(static_cast<std::uint64_t>(std::max(gif->SWidth, 0)),
                      static_cast<std::uint64_t>(std::max(gif->SHeight, 0)), limits)) {
        return tooLarge(static_cast<std::uint64_t>(std::max(gif->SWidth, 0)),
                        static_cast<std::uint64_t>(std::max(gif->SHeight, 0)));
    }
    int transparent = -1;
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    do {
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) {
            return imageError(kCorrupt, "unreadable GIF: truncated record");
        }
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) {
                return imageError(kCorrupt, "unreadable GIF: bad extension");
            }
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
                GraphicsControlBlock gcb;
                if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) {
                    transparent = gcb.TransparentColor;
                }
            }
            while (block != nullptr) {
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) {
                    return imageError(kCorrupt, "unreadable GIF: bad extension");
                }
            }
        }
    } while (record != IMAGE_DESC_RECORD_TYPE && record != TERMINATE_RECORD_TYPE);
    if (record != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif.get()) == GIF_ERROR) {
        return imageError(kCorrupt, "unreadable GIF: no image");
    }
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* colours = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    if (colours == nullptr || desc.Width <= 0 || desc.Height <= 0 ||
        !withinLimits(static_cast<std::uint64_t>(desc.Width), static_cast<std::uint64_t>(desc.Height),
                      limits)) {
        return imageError(kCorrupt, "unreadable GIF: bad frame");
    }
    auto bitmap = std::make_shared<Bitmap>(gif->SWidth, gif->SHeight);
    std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
    auto drawLine = [&](int row) {
        const int y = desc.Top + row;
        for (int i = 0; i < desc.Width; ++i) {
            const int x = desc.Left + i;
            const int index = line[static_cast<std::size_t>(i)];
            if (x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height || index == transparent ||
                index >= colours->ColorCount) {
                continue;
            }
            const GifColorType& c = colours->Colors[index];
            std::uint8_t* p = bitmap->pixel(x, y);
            p[0] = c.Red;
            p[1] = c.Green;
            p[2] = c.Blue;
            p[3] = 255;
        }
    };
    if (desc.Interlace) {
        constexpr int kStart[] = {0, 4, 2, 1};
        constexpr int kStep[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass) {
            for (int row = kStart[pass]; row < desc.Height; row += kStep[pass]) {
                if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR) {
                    return imageError(kCorrupt, "unreadable GIF: truncated frame");
                }
                drawLine(row);
            }
        }
    } else {
        for (int row = 0; row < desc.Height; ++row) {
            if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR) {
                return imageError(kCorrupt, "unreadable GIF: truncated frame");
            }
            drawLine(row);
        }
    }
    return bitmap;
}

bool startsWith(std::span<const std::uint8_t> data, std::initializer_list<std::uint8_t> magic) {
    return data.size() >= magic.size() && std::equal(magic.begin(), magic.end(), data.begin());
}

}  // namespace

Result<UIImage> UIImage::decode(std::span<const std::uint8_t> data, double scale,
                                const ImageDecodeLimits& limits) {
    if (startsWith(data, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) {
        auto bitmap = decodePng(data, limits);
        if (!bitmap) {
            return bitmap.error();
        }
        return UIImage(std::move(bitmap).value(), scale);
    }
    if (startsWith(data, {0xFF, 0xD8, 0xFF})) {
        auto bitmap = decodeJpeg(data, limits);
        if (!bitmap) {
            return bitmap.error();
        }
        return UIImage(std::move(bitmap).value(), scale);
    }
    if (startsWith(data, {'G', 'I', 'F', '8'})) {
        auto bitmap = decodeGif(data, limits);
        if (!bitmap) {
            return bitmap.error();
        }
        return UIImage(std::move(bitmap).value(), scale).withAnimatedData(Data(data.data(), data.size()));
    }
    return imageError(kUnknownFormat, "data is not a PNG, JPEG or GIF image");
}

Result<UIImage> UIImage::decode(std::string_view data, double scale, const ImageDecodeLimits& limits) {
    return decode(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), scale,
        limits);
}

Result<UIImage> UIImage::decode(const Data& data, double scale, const ImageDecodeLimits& limits) {
    return decode(std::span<const std::uint8_t>(data.data(), data.size()), scale, limits);
}

Result<Data> UIImage::pngData() const {
    auto pixels = uprightPixels();
    if (!pixels || pixels->width == 0 || pixels->height == 0) {
        return imageError(kEmptyImage, "an empty image has no PNG form");
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(pixels->width);
    image.height = static_cast<png_uint_32>(pixels->height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels->rgba.data(), 0, nullptr)) {
        return imageError(kEncodeFailed, std::string("PNG encoding failed: ") + image.message);
    }
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels->rgba.data(), 0, nullptr)) {
        return imageError(kEncodeFailed, std::string("PNG encoding failed: ") + image.message);
    }
    out.resize(size);
    return Data(std::move(out));
}

Result<Data> UIImage::jpegData(double quality) const {
    auto pixels = uprightPixels();
    if (!pixels || pixels->width == 0 || pixels->height == 0) {
        return imageError(kEmptyImage, "an empty image has no JPEG form");
    }
    if (!std::isfinite(quality)) {
        quality = 1.0;
    }
    const int q = static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100.0));
    JpegErrorManager errors{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const int outcome = jpegEncodeFrom(*pixels, std::max(q, 1), errors, &buffer, &size);
    Data out;
    if (outcome == 0 && buffer != nullptr) {
        out = Data(buffer, size);
    }
    std::free(buffer);
    if (outcome != 0) {
        return imageError(kEncodeFailed, std::string("JPEG encoding failed: ") + errors.message);
    }
    return out;
}

}  // namespace pf
