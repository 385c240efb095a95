// Decoding and encoding of UIImage: PNG (libpng), JPEG (libjpeg-turbo) and the first frame of a
// GIF (giflib). Every decoder reads the dimensions first and refuses an image above the limits
// before it allocates the pixels. With a decode target, a PNG is read row by row into a bitmap
// shrunk by a whole factor and a JPEG is decoded at a reduced scale, so that a large picture
// shown small never holds its full-size pixels; a GIF's first frame is read whole and shrunk.
// A JPEG of print inks (CMYK or YCCK) is turned into RGB row by row as it is read.
// The size each decodes to comes from planImageDecode, which also tells what it holds.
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

#include "platform/gfx/ImageDecodePlan.hpp"
#include "platform/gfx/ImageShrink.hpp"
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
    kCancelled = 6,
};

bool stopRequested(const ImageDecodeLimits& limits) {
    return limits.stop && limits.stop->load(std::memory_order_relaxed);
}

Error cancelled() {
    return imageError(kCancelled, "the decoding was stopped: the picture is no longer wanted");
}

bool withinLimits(std::uint64_t width, std::uint64_t height, const ImageDecodeLimits& limits) {
    return width > 0 && height > 0 && width <= static_cast<std::uint64_t>(limits.maxDimension) &&
           height <= static_cast<std::uint64_t>(limits.maxDimension) && width * height <= limits.maxPixels;
}

Error tooLarge(std::uint64_t width, std::uint64_t height) {
    return imageError(kTooLarge, "image of " + std::to_string(width) + "x" + std::to_string(height) +
                                     " pixels is above the decoding limit");
}

// How many times smaller than width × height an image may be decoded for `target`: the
// largest factor whose result still covers the fit (or fill) of the image in the target.
double reductionFor(std::uint64_t width, std::uint64_t height,
                    const std::optional<ImageDecodeTarget>& target) {
    if (!target) {
        return 1;
    }
    const double tw = target->pixelSize.width;
    const double th = target->pixelSize.height;
    if (!std::isfinite(tw) || !std::isfinite(th) || tw <= 0 || th <= 0) {
        return 1;
    }
    const double fw = static_cast<double>(width) / tw;
    const double fh = static_cast<double>(height) / th;
    const double factor = target->fill ? std::min(fw, fh) : std::max(fw, fh);
    return factor > 1 ? factor : 1;
}

// Shrinks rows of RGBA pixels, given top to bottom, by a whole factor into `out` (allocated by
// the caller at the rounded-up size): each output pixel averages its factor × factor block
// (cut at the right and bottom edges), the colours weighted by their alpha.
class BoxReducer {
public:
    BoxReducer(int width, int factor, Bitmap& out)
        : m_width(width), m_factor(factor), m_out(out), m_sums(static_cast<std::size_t>(out.width) * 5, 0) {}

    void addRow(const std::uint8_t* row) {
        for (int x = 0; x < m_width; ++x) {
            const std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
            std::uint64_t* sum = m_sums.data() + static_cast<std::size_t>(x / m_factor) * 5;
            const std::uint64_t alpha = p[3];
            sum[0] += p[0] * alpha;
            sum[1] += p[1] * alpha;
            sum[2] += p[2] * alpha;
            sum[3] += alpha;
            sum[4] += 1;
        }
        if (++m_rowsInBlock == m_factor) {
            flush();
        }
    }

    // Writes the last, partial block of rows.
    void finish() {
        if (m_rowsInBlock > 0) {
            flush();
        }
    }

private:
    void flush() {
        if (m_outRow < m_out.height) {
            for (int x = 0; x < m_out.width; ++x) {
                std::uint64_t* sum = m_sums.data() + static_cast<std::size_t>(x) * 5;
                std::uint8_t* p = m_out.pixel(x, m_outRow);
                if (sum[3] > 0) {
                    p[0] = static_cast<std::uint8_t>((sum[0] + sum[3] / 2) / sum[3]);
                    p[1] = static_cast<std::uint8_t>((sum[1] + sum[3] / 2) / sum[3]);
                    p[2] = static_cast<std::uint8_t>((sum[2] + sum[3] / 2) / sum[3]);
                }
                p[3] = static_cast<std::uint8_t>(sum[4] > 0 ? (sum[3] + sum[4] / 2) / sum[4] : 0);
            }
        }
        ++m_outRow;
        m_rowsInBlock = 0;
        std::fill(m_sums.begin(), m_sums.end(), 0);
    }

    int m_width;
    int m_factor;
    Bitmap& m_out;
    std::vector<std::uint64_t> m_sums;
    int m_rowsInBlock = 0;
    int m_outRow = 0;
};

int ceilDiv(std::uint64_t value, int by) {
    return static_cast<int>((value + static_cast<std::uint64_t>(by) - 1) / static_cast<std::uint64_t>(by));
}

std::uint64_t ceilDiv64(std::uint64_t value, std::uint64_t by) {
    return (value + by - 1) / by;
}

std::uint64_t roundUp(std::uint64_t value, std::uint64_t to) {
    return ceilDiv64(value, to) * to;
}

// The sums a BoxReducer keeps for each pixel of its output row.
constexpr std::uint64_t kReducerBytesPerColumn = 5 * sizeof(std::uint64_t);
// The most bytes a pixel of a row takes in libpng before its transformations (16-bit RGBA).
constexpr std::uint64_t kPngMostBytesPerPixel = 8;

// The largest horizontal and vertical sampling factors of the first `components` components of a
// JPEG (at least 1): an MCU is that many blocks wide and high.
std::pair<std::uint64_t, std::uint64_t> largestSampling(const ImageLayout& layout, int components) {
    std::uint64_t mostH = 1;
    std::uint64_t mostV = 1;
    for (int c = 0; c < components; ++c) {
        mostH = std::max<std::uint64_t>(mostH, layout.horizontalSampling[static_cast<std::size_t>(c)]);
        mostV = std::max<std::uint64_t>(mostV, layout.verticalSampling[static_cast<std::size_t>(c)]);
    }
    return {mostH, mostV};
}

// A JPEG component's sampling factors (at least 1), and the blocks of its plane, whole MCUs of them
// wide and high, in an image whose largest factors are `mostH` and `mostV`.
struct ComponentBlocks {
    std::uint64_t h = 1;
    std::uint64_t v = 1;
    std::uint64_t wide = 0;
    std::uint64_t high = 0;
};

ComponentBlocks componentBlocks(const ImageLayout& layout, int c, std::uint64_t mostH, std::uint64_t mostV) {
    ComponentBlocks blocks;
    blocks.h = std::max<std::uint64_t>(layout.horizontalSampling[static_cast<std::size_t>(c)], 1);
    blocks.v = std::max<std::uint64_t>(layout.verticalSampling[static_cast<std::size_t>(c)], 1);
    blocks.wide = roundUp(ceilDiv64(layout.width * blocks.h, mostH * 8), blocks.h);
    blocks.high = roundUp(ceilDiv64(layout.height * blocks.v, mostV * 8), blocks.v);
    return blocks;
}

// The coefficients libjpeg keeps for the whole picture while it reads a file of several scans:
// for each component its blocks, whole MCUs of them, of 64 samples of 2 bytes.
std::uint64_t jpegCoefficientBytes(const ImageLayout& layout) {
    const int components = std::clamp(layout.components, 1, kMostJpegComponents);
    const auto [mostH, mostV] = largestSampling(layout, components);
    std::uint64_t bytes = 0;
    for (int c = 0; c < components; ++c) {
        const ComponentBlocks blocks = componentBlocks(layout, c, mostH, mostV);
        bytes += blocks.wide * blocks.high * 64 * 2;
    }
    return bytes;
}

// The rows libjpeg keeps while it decodes at `eighths` into rows of `outputWidth` pixels, a
// byte a sample: for each component up to three row groups of its blocks at that scale (the
// context of smooth upsampling), the rows it upsamples into, whole MCUs wide, and a spare RGBA
// row.
std::uint64_t jpegRowBytes(const ImageLayout& layout, std::uint64_t outputWidth, int eighths) {
    const int components = std::clamp(layout.components, 1, kMostJpegComponents);
    const auto [mostH, mostV] = largestSampling(layout, components);
    const auto scale = static_cast<std::uint64_t>(eighths);
    std::uint64_t bytes = outputWidth * 4;
    for (int c = 0; c < components; ++c) {
        const ComponentBlocks blocks = componentBlocks(layout, c, mostH, mostV);
        bytes += 3 * blocks.v * scale * blocks.wide * scale + mostV * (outputWidth + mostH * 8);
    }
    return bytes;
}

// ---- PNG ----
//
// Every PNG is read through the same libpng row reader, whatever size it is decoded for, so
// that it shows the same colours whole and reduced. A file without a colour space chunk is
// taken to hold sRGB samples at any bit depth (grey 0x8000 is 128, as 0x80 is).

// The rows come out of the image data as it is inflated. Once every row that carries pixels
// has come out, nothing that follows is read: libpng would otherwise inflate what is left of
// the image data to its end (a few bytes after the last row can inflate to gigabytes) and read
// the chunks after it, none of which changes what is shown. The reader then leaves libpng
// with `finished` set, which the steps below take as success.
struct PngReader {
    std::span<const std::uint8_t> data;
    std::size_t offset = 0;
    const std::atomic<bool>* stop = nullptr;
    // The rows that carry pixels (in every pass of an interlaced image), and those read so far.
    std::uint64_t rowsWanted = 0;
    std::uint64_t rowsRead = 0;
    // The rows the caller has taken from the reader (non-interlaced rows read one at a time).
    std::uint32_t rowsTaken = 0;
    bool finished = false;
    bool stopped = false;
    char message[256] = {};
};

void pngReadBytes(png_structp png, png_bytep into, std::size_t wanted) {
    auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
    if (reader->rowsWanted > 0 && reader->rowsRead >= reader->rowsWanted) {
        reader->finished = true;
        png_longjmp(png, 1);
    }
    if (wanted > reader->data.size() - reader->offset) {
        png_error(png, "truncated data");
    }
    std::memcpy(into, reader->data.data() + reader->offset, wanted);
    reader->offset += wanted;
}

void pngFail(png_structp png, png_const_charp message) {
    auto* reader = static_cast<PngReader*>(png_get_error_ptr(png));
    std::snprintf(reader->message, sizeof reader->message, "%s", message);
    png_longjmp(png, 1);
}

void pngQuiet(png_structp, png_const_charp) {}

// Called by libpng for each row that carries pixels, once it is inflated and transformed: counts
// it, and stops the decoding when asked to.
void pngCountRow(png_structp png, png_row_infop, png_bytep) {
    auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
    ++reader->rowsRead;
    if (reader->stop != nullptr && reader->stop->load(std::memory_order_relaxed)) {
        reader->stopped = true;
        png_error(png, "stopped");
    }
}

// How many rows of a width × height image carry pixels: every row, or for Adam7 interlacing
// the rows of each of the seven passes that has columns.
std::uint64_t pngRowsWithPixels(std::uint32_t width, std::uint32_t height, bool interlaced) {
    if (!interlaced) {
        return height;
    }
    std::uint64_t rows = 0;
    for (int pass = 0; pass < 7; ++pass) {
        if (PNG_PASS_COLS(width, pass) > 0) {
            rows += PNG_PASS_ROWS(height, pass);
        }
    }
    return rows;
}

// The most libpng allocates for one chunk's data (its usual default, set here so that it holds
// however libpng was built), and the most ancillary chunks it keeps.
constexpr png_alloc_size_t kPngChunkMallocMax = 8'000'000;
constexpr png_uint_32 kPngChunkCacheMax = 128;

// Of the ancillary chunks, only those that change the pixels shown are read: transparency
// (which libpng always handles) and the gamma of the samples. Text, colour profiles and any
// unknown chunk are passed over with their checksum checked, never inflated nor kept, so a
// file packed with compressed text costs no more than its size to read.
void pngSkipChunksNotShown(png_structp png) {
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    static const png_byte kShown[] = {'g', 'A', 'M', 'A', '\0', 's', 'R', 'G', 'B', '\0'};
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kShown, 2);
    png_set_chunk_malloc_max(png, kPngChunkMallocMax);
    png_set_chunk_cache_max(png, kPngChunkCacheMax);
}

// The steps that may jump out on an error; only trivially destructible objects live across the
// jump. Each returns false on an error, its message in the reader.

bool pngReadHeader(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_info(png, info);
    return true;
}

// Asks for 8-bit RGBA rows in sRGB, straight alpha.
bool pngStartRows(png_structp png, png_infop info, int* passes) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_alpha_mode(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
    png_set_read_user_transform_fn(png, pngCountRow);
    *passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return png_get_rowbytes(png, info) == static_cast<std::size_t>(png_get_image_width(png, info)) * 4;
}

// Every pass of the rows straight into `bitmap`, which has the image's size.
bool pngReadImage(png_structp png, int passes, Bitmap* bitmap, const PngReader* reader) {
    if (setjmp(png_jmpbuf(png))) {
        // Every row was in place before the reader was asked for what follows them.
        return reader->finished;
    }
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < bitmap->height; ++y) {
            png_read_row(png, bitmap->pixel(0, y), nullptr);
        }
    }
    return true;
}

bool pngReadRows(png_structp png, std::uint32_t height, std::uint8_t* row, BoxReducer* reducer,
                 PngReader* reader) {
    if (setjmp(png_jmpbuf(png))) {
        if (!reader->finished) {
            return false;
        }
        // The last row was copied out before libpng reached for what follows it.
        if (reader->rowsTaken < height) {
            reducer->addRow(row);
            ++reader->rowsTaken;
        }
        return reader->rowsTaken == height;
    }
    for (std::uint32_t y = 0; y < height; ++y) {
        png_read_row(png, row, nullptr);
        reducer->addRow(row);
        ++reader->rowsTaken;
    }
    return true;
}

struct PngReadStruct {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReadStruct() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

std::shared_ptr<Bitmap> reduceBitmap(const Bitmap& source, int factor) {
    auto bitmap = std::make_shared<Bitmap>(ceilDiv(static_cast<std::uint64_t>(source.width), factor),
                                           ceilDiv(static_cast<std::uint64_t>(source.height), factor));
    BoxReducer reducer(source.width, factor, *bitmap);
    for (int y = 0; y < source.height; ++y) {
        reducer.addRow(source.pixel(0, y));
    }
    reducer.finish();
    return bitmap;
}

// A non-interlaced image shrunk by a whole factor is reduced while its rows are read, so the
// full-size pixels are never held, only one row of them. An interlaced one needs the whole
// image before any row is complete; it is read whole and shrunk afterwards.
Result<std::shared_ptr<Bitmap>> decodePng(std::span<const std::uint8_t> data, const ImageDecodeLimits& limits,
                                          const std::optional<ImageDecodeTarget>& target) {
    PngReader reader{data};
    reader.stop = limits.stop.get();
    PngReadStruct read;
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, pngFail, pngQuiet);
    if (read.png == nullptr || (read.info = png_create_info_struct(read.png)) == nullptr) {
        return imageError(kCorrupt, "unreadable PNG: out of memory");
    }
    png_set_read_fn(read.png, &reader, pngReadBytes);
    pngSkipChunksNotShown(read.png);
    if (!pngReadHeader(read.png, read.info)) {
        return imageError(kCorrupt, std::string("unreadable PNG: ") + reader.message);
    }
    const std::uint32_t width = png_get_image_width(read.png, read.info);
    const std::uint32_t height = png_get_image_height(read.png, read.info);
    if (!withinLimits(width, height, limits)) {
        return tooLarge(width, height);
    }
    const bool interlaced = png_get_interlace_type(read.png, read.info) != PNG_INTERLACE_NONE;
    ImageLayout layout{ImageLayout::Kind::png, width, height};
    layout.interlaced = interlaced;
    const ImageDecodePlan plan = planImageDecode(layout, target);
    const int factor = plan.shrink;
    int passes = 1;
    if (!pngStartRows(read.png, read.info, &passes)) {
        return imageError(kCorrupt, std::string("unreadable PNG: ") + reader.message);
    }
    reader.rowsWanted = pngRowsWithPixels(width, height, interlaced);
    const auto failed = [&reader] {
        return reader.stopped ? cancelled()
                              : imageError(kCorrupt, std::string("unreadable PNG: ") + reader.message);
    };
    if (factor < 2 || interlaced) {
        auto whole = std::make_shared<Bitmap>(static_cast<int>(width), static_cast<int>(height));
        if (!pngReadImage(read.png, passes, whole.get(), &reader)) {
            return failed();
        }
        return factor < 2 ? whole : reduceBitmap(*whole, factor);
    }
    auto bitmap = std::make_shared<Bitmap>(plan.width, plan.height);
    BoxReducer reducer(static_cast<int>(width), factor, *bitmap);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
    if (!pngReadRows(read.png, height, row.data(), &reducer, &reader)) {
        return failed();
    }
    reducer.finish();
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

// Stops a decode whose input has more scans than the limit. libjpeg calls it at the start of
// every scan and after every row of blocks, so a file of many scans is refused at the first
// one too many.
struct JpegScanGuard {
    jpeg_progress_mgr base;
    int maxScans;
    bool tooMany;
    const std::atomic<bool>* stop;
    bool stopped;
};

[[noreturn]] void jpegStop(j_common_ptr common, JpegScanGuard* guard) {
    guard->stopped = true;
    auto* errors = reinterpret_cast<JpegErrorManager*>(common->err);
    std::snprintf(errors->message, sizeof errors->message, "stopped");
    std::longjmp(errors->jump, 1);
}

void jpegCountScans(j_common_ptr common) {
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    auto* guard = reinterpret_cast<JpegScanGuard*>(common->progress);
    if (guard->stop != nullptr && guard->stop->load(std::memory_order_relaxed)) {
        jpegStop(common, guard);
    }
    if (info->input_scan_number > guard->maxScans) {
        guard->tooMany = true;
        auto* errors = reinterpret_cast<JpegErrorManager*>(common->err);
        std::snprintf(errors->message, sizeof errors->message, "more than %d scans", guard->maxScans);
        std::longjmp(errors->jump, 1);
    }
}

// Turns a row of `width` CMYK pixels into RGBA in place. Each colour is the light its ink and
// the black let through: red is (255 - cyan) × (255 - black) / 255. Adobe's files (those with its
// APP14 marker) store every ink inverted, 255 for none, as their YCCK does once libjpeg has
// turned it into CMYK; the light is then the product of the samples themselves.
void inksToRgba(std::uint8_t* row, JDIMENSION width, bool inverted) {
    const unsigned flip = inverted ? 0 : 255;
    for (JDIMENSION x = 0; x < width; ++x) {
        std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
        const unsigned black = p[3] ^ flip;
        for (int i = 0; i < 3; ++i) {
            const unsigned light = (p[i] ^ flip) * black;
            p[i] = static_cast<std::uint8_t>((light + 127) / 255);
        }
        p[3] = 255;
    }
}

// The decoding steps that may jump out on an error; only trivially destructible objects live
// across the jump. Returns 0 on success, 1 on a decoding error, 2 when the image is too large,
// 3 when it has too many scans, 4 when it was stopped. `out` gets its size before its pixels.
int jpegDecodeInto(const std::uint8_t* data, std::size_t size, const ImageDecodeLimits& limits,
                   const std::optional<ImageDecodeTarget>& target, JpegErrorManager& errors, Bitmap* out,
                   std::uint64_t* width, std::uint64_t* height) {
    jpeg_decompress_struct info;
    JpegScanGuard guard{};
    guard.base.progress_monitor = jpegCountScans;
    guard.maxScans = std::max(limits.maxJpegScans, 1);
    guard.stop = limits.stop.get();
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jpegErrorExit;
    errors.base.emit_message = jpegSilence;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return guard.stopped ? 4 : guard.tooMany ? 3 : 1;
    }
    jpeg_create_decompress(&info);
    info.progress = &guard.base;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    *width = info.image_width;
    *height = info.image_height;
    if (!withinLimits(info.image_width, info.image_height, limits)) {
        jpeg_destroy_decompress(&info);
        return 2;
    }
    // libjpeg gives a JPEG of inks (CMYK, or YCCK, which it turns into CMYK) only as CMYK: its
    // rows come into the bitmap's, four bytes a pixel as RGBA is, and are turned into RGBA there.
    const bool inks = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = inks ? JCS_CMYK : JCS_EXT_RGBA;
    // The header was read up to the first scan, which tells whether the scans are several.
    ImageLayout layout{ImageLayout::Kind::jpeg, info.image_width, info.image_height};
    layout.multiScan = info.progressive_mode || info.comps_in_scan < info.num_components;
    layout.components = std::min(info.num_components, kMostJpegComponents);
    for (int c = 0; c < layout.components; ++c) {
        layout.horizontalSampling[static_cast<std::size_t>(c)] =
            static_cast<std::uint8_t>(info.comp_info[c].h_samp_factor);
        layout.verticalSampling[static_cast<std::size_t>(c)] =
            static_cast<std::uint8_t>(info.comp_info[c].v_samp_factor);
    }
    const ImageDecodePlan plan = planImageDecode(layout, target);
    if (plan.jpegEighths < 8) {
        info.scale_num = static_cast<unsigned int>(plan.jpegEighths);
        info.scale_denom = 8;
    }
    jpeg_start_decompress(&info);
    out->width = static_cast<int>(info.output_width);
    out->height = static_cast<int>(info.output_height);
    out->rgba.resize(static_cast<std::size_t>(out->width) * out->height * 4);
    while (info.output_scanline < info.output_height) {
        if (guard.stop != nullptr && guard.stop->load(std::memory_order_relaxed)) {
            jpegStop(reinterpret_cast<j_common_ptr>(&info), &guard);
        }
        JSAMPROW row = out->pixel(0, static_cast<int>(info.output_scanline));
        if (jpeg_read_scanlines(&info, &row, 1) == 1 && inks) {
            inksToRgba(row, info.output_width, info.saw_Adobe_marker != FALSE);
        }
    }
    // What follows the last row (further scans, trailing markers) is not read.
    jpeg_destroy_decompress(&info);
    return 0;
}

Result<std::shared_ptr<Bitmap>> decodeJpeg(std::span<const std::uint8_t> data,
                                           const ImageDecodeLimits& limits,
                                           const std::optional<ImageDecodeTarget>& target) {
    auto bitmap = std::make_shared<Bitmap>();
    JpegErrorManager errors{};
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    int outcome =
        jpegDecodeInto(data.data(), data.size(), limits, target, errors, bitmap.get(), &width, &height);
    if (outcome == 1) {
        return imageError(kCorrupt, std::string("unreadable JPEG: ") + errors.message);
    }
    if (outcome == 2) {
        return tooLarge(width, height);
    }
    if (outcome == 4) {
        return cancelled();
    }
    if (outcome == 3) {
        return imageError(kTooLarge,
                          std::string("JPEG with ") + errors.message + " is above the decoding limit");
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
    auto readLine = [&] {
        return !stopRequested(limits) && DGifGetLine(gif.get(), line.data(), desc.Width) != GIF_ERROR;
    };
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
                if (!readLine()) {
                    return stopRequested(limits) ? cancelled()
                                                 : imageError(kCorrupt, "unreadable GIF: truncated frame");
                }
                drawLine(row);
            }
        }
    } else {
        for (int row = 0; row < desc.Height; ++row) {
            if (!readLine()) {
                return stopRequested(limits) ? cancelled()
                                             : imageError(kCorrupt, "unreadable GIF: truncated frame");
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

ImageDecodePlan planImageDecode(const ImageLayout& layout, const std::optional<ImageDecodeTarget>& target,
                                std::uint64_t fileBytes) {
    ImageDecodePlan plan;
    const std::uint64_t width = layout.width;
    const std::uint64_t height = layout.height;
    const std::uint64_t whole = width * height * 4;
    // Past a factor of the larger side, the picture is one pixel whatever the factor.
    const double reduction = std::min(reductionFor(width, height, target),
                                      static_cast<double>(std::max<std::uint64_t>({width, height, 1})));
    if (layout.kind == ImageLayout::Kind::jpeg) {
        // The smallest scale in eighths that still covers the target; libjpeg rounds a side up.
        plan.jpegEighths = static_cast<int>(std::clamp(std::ceil(8.0 / reduction), 1.0, 8.0));
        const auto eighths = static_cast<std::uint64_t>(plan.jpegEighths);
        plan.width = static_cast<int>(ceilDiv64(width * eighths, 8));
        plan.height = static_cast<int>(ceilDiv64(height * eighths, 8));
        plan.heldBytes = static_cast<std::uint64_t>(plan.width) * static_cast<std::uint64_t>(plan.height) * 4;
        if (plan.jpegEighths < 8) {
            plan.heldBytes += jpegRowBytes(layout, static_cast<std::uint64_t>(plan.width), plan.jpegEighths);
        }
        if (layout.multiScan) {
            plan.heldBytes += jpegCoefficientBytes(layout);
        }
        return plan;
    }
    const std::uint64_t copy = layout.kind == ImageLayout::Kind::gif ? fileBytes : 0;
    plan.shrink = std::max(static_cast<int>(std::floor(reduction)), 1);
    if (plan.shrink < 2) {
        plan.shrink = 1;
        plan.width = static_cast<int>(width);
        plan.height = static_cast<int>(height);
        plan.heldBytes = whole + copy;
        return plan;
    }
    plan.width = ceilDiv(width, plan.shrink);
    plan.height = ceilDiv(height, plan.shrink);
    const std::uint64_t shrunk =
        static_cast<std::uint64_t>(plan.width) * static_cast<std::uint64_t>(plan.height) * 4;
    const std::uint64_t reducer = static_cast<std::uint64_t>(plan.width) * kReducerBytesPerColumn;
    if (layout.kind == ImageLayout::Kind::png && !layout.interlaced) {
        // Row by row: the row taken from libpng, and libpng's own row and the one before it.
        plan.heldBytes = shrunk + reducer + width * 4 + 2 * (width * kPngMostBytesPerPixel + 64);
    } else {
        // Read whole, then shrunk into a second bitmap.
        plan.heldBytes = whole + shrunk + reducer + copy;
    }
    return plan;
}

int shrinkFactorFor(int width, int height, const std::optional<ImageDecodeTarget>& target) {
    return static_cast<int>(
        std::floor(reductionFor(static_cast<std::uint64_t>(std::max(width, 0)),
                                static_cast<std::uint64_t>(std::max(height, 0)), target)));
}

std::shared_ptr<Bitmap> shrinkBitmap(const Bitmap& source, int factor) {
    return reduceBitmap(source, std::max(factor, 1));
}

Result<UIImage> UIImage::decode(std::span<const std::uint8_t> data, double scale,
                                const ImageDecodeLimits& limits,
                                const std::optional<ImageDecodeTarget>& target) {
    if (startsWith(data, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) {
        auto bitmap = decodePng(data, limits, target);
        if (!bitmap) {
            return bitmap.error();
        }
        return UIImage(std::move(bitmap).value(), scale);
    }
    if (startsWith(data, {0xFF, 0xD8, 0xFF})) {
        auto bitmap = decodeJpeg(data, limits, target);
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
        // The whole first frame is read, then shrunk as the GIF player shrinks its frames.
        std::shared_ptr<Bitmap> still = std::move(bitmap).value();
        const ImageDecodePlan plan =
            planImageDecode({ImageLayout::Kind::gif, static_cast<std::uint32_t>(still->width),
                             static_cast<std::uint32_t>(still->height)},
                            target, data.size());
        if (plan.shrink >= 2) {
            still = reduceBitmap(*still, plan.shrink);
        }
        return UIImage(std::move(still), scale).withAnimatedData(Data(data.data(), data.size()));
    }
    return imageError(kUnknownFormat, "data is not a PNG, JPEG or GIF image");
}

Result<UIImage> UIImage::decode(std::string_view data, double scale, const ImageDecodeLimits& limits,
                                const std::optional<ImageDecodeTarget>& target) {
    return decode(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), scale,
        limits, target);
}

Result<UIImage> UIImage::decode(const Data& data, double scale, const ImageDecodeLimits& limits,
                                const std::optional<ImageDecodeTarget>& target) {
    return decode(std::span<const std::uint8_t>(data.data(), data.size()), scale, limits, target);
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
