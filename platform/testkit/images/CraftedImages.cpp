/*
 * Builds PNG, JPEG, GIF and gzip data in memory for tests, from ordinary small pictures to files
 * that repeat one part many times or inflate to far more than their size. Ordinary pictures come
 * straight from libpng and libjpeg. For the repetitive ones a chunk, a deflate block, a scan or a
 * frame is encoded once, its bytes are copied as often as asked, and the file is closed again with
 * fitting lengths, checksums and end markers. The chunk and deflate helpers in the unnamed
 * namespaces serve the PNGs that are put together by hand.
 */
#include "platform/testkit/images/CraftedImages.hpp"

// jpeglib.h needs FILE declared first.
#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace pf::test {

namespace {

// The io pointer is the string given to png_set_write_fn. The explicit size matters, because PNG
// data contains zero bytes.
void appendPng(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), size);
}

// The string takes its bytes at once, so nothing waits to be flushed. With a null flush function
// libpng would use its own, which expects a FILE as the io pointer.
void flushPng(png_structp) {}

// giflib compares the returned count with the size it asked for, so returning `size` reports
// success.
int appendGif(GifFileType* gif, const GifByteType* data, int size) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), size);
    return size;
}

}  // namespace

std::string solidPng(int width, int height, SolidColour colour, bool interlaced, int bitDepth) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here with a non-zero value; the write struct is then
    // freed and the failure becomes an exception.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("solidPng: libpng failed");
    }
    png_set_write_fn(png, &out, appendPng, flushPng);
    // Only 16 gives wide samples; another depth is written as 8 bits.
    const bool wide = bitDepth == 16;
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), wide ? 16 : 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // A 16-bit sample is the 8-bit one repeated in both bytes (0xc8c8 for 0xc8), big-endian.
    const std::size_t bytesPerSample = wide ? 2 : 1;
    // All pixels are alike, so this one row serves for the whole picture.
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 4 * bytesPerSample);
    const std::uint8_t samples[4] = {colour.r, colour.g, colour.b, colour.a};
    for (std::size_t i = 0; i < row.size(); ++i) {
        // With two bytes a sample, bytes 0 and 1 are red and bytes 2 and 3 green; byte 9 gives 9 /
        // 2 = 4 and 4 % 4 = 0, the red of the second pixel.
        row[i] = samples[(i / bytesPerSample) % 4];
    }
    // Gives 7 passes for Adam7 and 1 without interlacing. Each pass must be given every full row;
    // libpng picks out the pixels that belong to it.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) {
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string encodePng(const PngPicture& picture) {
    struct Layout {
        int type;
        int channels;
    };
    // Indexed by the numeric value of `colourType`, so the rows must keep the order of its
    // enumerators. A palette picture has one sample a pixel, the index.
    const Layout layouts[] = {{PNG_COLOR_TYPE_GRAY, 1},
                              {PNG_COLOR_TYPE_GRAY_ALPHA, 2},
                              {PNG_COLOR_TYPE_RGB, 3},
                              {PNG_COLOR_TYPE_RGB_ALPHA, 4},
                              {PNG_COLOR_TYPE_PALETTE, 1}};
    const Layout layout = layouts[static_cast<int>(picture.colourType)];
    const auto bytes = static_cast<std::size_t>(picture.bitDepth / 8);
    const std::size_t rowSamples = static_cast<std::size_t>(picture.width) * layout.channels;
    // The loop below reads the samples through a plain pointer, so the count must fit exactly: a 3
    // × 2 RGB picture needs 18. Checking before libpng allocates anything means this throw has
    // nothing to free.
    if (picture.samples.size() != rowSamples * static_cast<std::size_t>(picture.height)) {
        throw std::invalid_argument("encodePng: the samples do not fill the picture");
    }
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("encodePng: libpng failed");
    }
    png_set_write_fn(png, &out, appendPng, flushPng);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height),
                 picture.bitDepth, layout.type, picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    std::vector<png_byte> alphas;
    for (const auto& c : picture.palette) {
        colours.push_back({c.r, c.g, c.b});
        alphas.push_back(c.a);
    }
    if (!colours.empty()) {
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
        // A palette of opaque entries gets no transparency chunk; one alpha other than 255 is
        // enough to write them all.
        if (std::any_of(alphas.begin(), alphas.end(), [](png_byte a) { return a != 255; })) {
            png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
        }
    }
    // A gamma of zero or less leaves the gamma chunk out.
    if (picture.gamma > 0) {
        png_set_gAMA(png, info, picture.gamma);
    }
    // Writes the header together with the palette, transparency and gamma, which must therefore be
    // set by now: PNG wants them before the image data.
    png_write_info(png, info);
    std::vector<png_byte> row(rowSamples * bytes);
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < picture.height; ++y) {
            const std::uint16_t* samples = picture.samples.data() + rowSamples * static_cast<std::size_t>(y);
            for (std::size_t i = 0; i < rowSamples; ++i) {
                if (bytes == 2) {
                    // PNG stores the high byte first: 0x1234 becomes 0x12, 0x34.
                    row[i * 2] = static_cast<png_byte>(samples[i] >> 8);
                    row[i * 2 + 1] = static_cast<png_byte>(samples[i] & 0xff);
                } else {
                    // Only the low eight bits are kept, so 0x1ff would be written as 0xff.
                    row[i] = static_cast<png_byte>(samples[i]);
                }
            }
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Compresses `inflatedBytes` letters once and puts `count` copies of the resulting chunk right
// behind the header chunk, where all three kinds may stand. A count of zero or less gives `png`
// back unchanged; a `png` too short to hold a header chunk makes substr throw std::out_of_range.
std::string pngWithCompressedChunks(const std::string& png, PngChunkKind kind, int count,
                                    std::size_t inflatedBytes) {
    const std::vector<Bytef> letters(inflatedBytes, 'a');
    // This starts as the worst-case size; compress2 overwrites it with the real one, which is why
    // the append below uses it and not packed.size().
    uLongf packedSize = compressBound(static_cast<uLong>(letters.size()));
    std::vector<Bytef> packed(packedSize);
    if (compress2(packed.data(), &packedSize, letters.data(), static_cast<uLong>(letters.size()), 9) !=
        Z_OK) {
        throw std::runtime_error("pngWithCompressedChunks: zlib failed");
    }
    // Keyword or profile name, then the fields before the compressed bytes: the compression
    // method; for international text also the compression flag, language and translated keyword.
    std::string type;
    std::string data;
    switch (kind) {
        case PngChunkKind::zTXt:
            type = "zTXt";
            // The length is explicit because the text holds zero bytes: 7 letters, their
            // terminator and compression method 0 make 9.
            data = std::string("Comment\0\0", 9);
            break;
        case PngChunkKind::iTXt:
            type = "iTXt";
            // 14 bytes: 7 letters and a terminator, flag 1 for compressed, method 0, "en" and its
            // terminator, and the terminator of an empty translated keyword.
            data = std::string("Comment\0\1\0en\0\0", 14);
            break;
        case PngChunkKind::iCCP:
            type = "iCCP";
            data = std::string("Profile\0\0", 9);
            break;
    }
    data.append(reinterpret_cast<const char*>(packed.data()), packedSize);
    auto bigEndian = [](std::uint32_t value) {
        const char b[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
        return std::string(b, 4);
    };
    // Type and data are joined because the checksum covers both, while the length field counts the
    // data alone.
    const std::string body = type + data;
    const std::string chunk =
        bigEndian(static_cast<std::uint32_t>(data.size())) + body +
        bigEndian(static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    // The signature and the header chunk (13 bytes of data) come first.
    constexpr std::size_t kAfterHeader = 8 + 8 + 13 + 4;
    // The cut is at byte 33: 8 of signature, 8 of length and type, 13 of data and 4 of checksum.
    std::string out = png.substr(0, kAfterHeader);
    // Without the clamp a negative count would turn into a huge unsigned size.
    out.reserve(png.size() + chunk.size() * static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        out += chunk;
    }
    out += png.substr(kAfterHeader);
    return out;
}

namespace {

// The most significant byte goes first, as PNG fields and the zlib trailer need it: 13 becomes 0,
// 0, 0, 13.
std::string bigEndian32(std::uint32_t value) {
    const char b[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                       static_cast<char>(value >> 8), static_cast<char>(value)};
    return std::string(b, 4);
}

// The result is 12 bytes longer than `data`: length, type and checksum take 4 each. Empty data is
// fine, as for IEND, whose checksum then covers only the type.
std::string pngChunk(const std::string& type, std::string_view data) {
    std::string body = type;
    body.append(data);
    return bigEndian32(static_cast<std::uint32_t>(data.size())) + body +
           bigEndian32(static_cast<std::uint32_t>(
               crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// Deflates `input` into `out`, flushed with `flush`.
void deflateInto(z_stream& stream, std::string_view input, int flush, std::string& out) {
    // zlib's input pointer is not const by default, but deflate only reads through it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    char buffer[1 << 14];
    do {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        // Only a stream error counts as failure. When the output exactly filled the buffer, the
        // extra call may have nothing left to do and return Z_BUF_ERROR, which is harmless.
        if (deflate(&stream, flush) == Z_STREAM_ERROR) {
            throw std::runtime_error("pngWithDataAfterLastRow: zlib failed");
        }
        // A completely filled buffer may mean that more output is waiting, so the loop ends only
        // once a call leaves room.
        out.append(buffer, sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0);
}

}  // namespace

// The content is `bytes` followed by `zeros` zero bytes. One stream stays open across all the
// deflateInto calls, so together they make a single gzip member.
std::string gzipped(std::string_view bytes, std::size_t zeros) {
    z_stream stream{};
    // 16 more window bits: a gzip header and trailer around the deflated bytes.
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("gzipped: zlib failed");
    }
    std::string out;
    deflateInto(stream, bytes, Z_NO_FLUSH, out);
    const std::string block(1u << 20, '\0');
    // Zeros are fed a block at a time, so a large count needs no equally large input in memory:
    // two and a half megabytes go in as 1, 1 and a half.
    for (std::size_t left = zeros; left > 0;) {
        const std::size_t n = std::min(left, block.size());
        deflateInto(stream, std::string_view(block).substr(0, n), Z_NO_FLUSH, out);
        left -= n;
    }
    // No input is left; this call writes out what deflate still holds, then the gzip trailer.
    deflateInto(stream, {}, Z_FINISH, out);
    deflateEnd(&stream);
    return out;
}

// Ends after the header chunk, with no image data. The result has 33 bytes whatever the
// dimensions: 8 of signature and 25 of chunk, 13 of them data (4 + 4 + 4 + 1).
std::string pngStart(int width, int height, bool interlaced) {
    std::string header =
        bigEndian32(static_cast<std::uint32_t>(width)) + bigEndian32(static_cast<std::uint32_t>(height));
    // 8 bits a sample, RGBA, deflate, adaptive filters.
    header += std::string("\x08\x06\x00\x00", 4);
    // The last header byte is the interlace method, 1 for Adam7.
    header += static_cast<char>(interlaced ? 1 : 0);
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header);
}

// Finds the height at which the RGBA pixels and the start together take about `bytes`, rounded
// down: 4033 bytes at width 10 give (4033 - 33) / 40 = 100. The filter byte of each row is not
// counted. `bytes` must be at least 33, or the unsigned difference wraps, and `width` must not be
// zero.
int pngStartHeightFilling(std::size_t bytes, int width) {
    const std::size_t startBytes = pngStart(width, 1).size();
    return static_cast<int>((bytes - startBytes) / (static_cast<std::size_t>(width) * 4));
}

// One zlib stream holds the complete rows and then megabytes of zeros that belong to no row.
// `idatBytes` is the approximate compressed size of those zeros, not of the whole file.
std::string pngWithDataAfterLastRow(int width, int height, bool interlaced, std::size_t idatBytes,
                                    SolidColour colour) {
    // The rows of each pass, each a filter byte (none) and its pixels.
    std::string raw;
    const auto w = static_cast<png_uint_32>(width);
    const auto h = static_cast<png_uint_32>(height);
    for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
        const png_uint_32 columns = interlaced ? PNG_PASS_COLS(w, pass) : w;
        const png_uint_32 rows = interlaced ? PNG_PASS_ROWS(h, pass) : h;
        // An Adam7 pass without columns has no rows in the data, so not even filter bytes may be
        // written for it. At width 1 this drops the second pass, which starts at column 4.
        if (columns == 0) {
            continue;
        }
        for (png_uint_32 y = 0; y < rows; ++y) {
            raw += '\0';
            for (png_uint_32 x = 0; x < columns; ++x) {
                raw += static_cast<char>(colour.r);
                raw += static_cast<char>(colour.g);
                raw += static_cast<char>(colour.b);
                raw += static_cast<char>(colour.a);
            }
        }
    }
    z_stream stream{};
    if (deflateInit(&stream, 9) != Z_OK) {
        throw std::runtime_error("pngWithDataAfterLastRow: zlib failed");
    }
    std::string data;
    // A full flush ends on a byte boundary and drops the history, so independently made blocks can
    // follow the rows.
    deflateInto(stream, raw, Z_FULL_FLUSH, data);
    // A megabyte of zeros flushed whole refers to nothing before it, so its bytes repeat.
    const std::string zeros(1u << 20, '\0');
    std::string block;
    deflateInto(stream, zeros, Z_FULL_FLUSH, block);
    // adler32 with a null buffer gives the starting value of the checksum.
    uLong checksum = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(raw.data()),
                             static_cast<uInt>(raw.size()));
    const uLong zerosChecksum = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(zeros.data()),
                                        static_cast<uInt>(zeros.size()));
    // Rounds down but keeps at least one: with a block of 1,000 bytes, 10,500 gives 10 copies and
    // 300 still gives 1.
    const std::size_t copies = std::max<std::size_t>(idatBytes / block.size(), 1);
    data.reserve(data.size() + copies * block.size() + 64);
    for (std::size_t i = 0; i < copies; ++i) {
        data += block;
        // Derives the checksum of the joined data from both checksums and the second length, so
        // the zeros are summed only once however many copies there are.
        checksum = adler32_combine(checksum, zerosChecksum, static_cast<z_off_t>(zeros.size()));
    }
    std::string end;
    // Gives just the final deflate block and the four-byte checksum, as everything before it was
    // flushed already.
    deflateInto(stream, {}, Z_FINISH, end);
    deflateEnd(&stream);
    // The stream's own checksum counts one block of zeros; the file's counts every one.
    end.replace(end.size() - 4, 4, bigEndian32(static_cast<std::uint32_t>(checksum)));
    data += end;

    std::string out = pngStart(width, height, interlaced);
    constexpr std::size_t kChunk = 1u << 20;
    // Decoders join the data of consecutive IDAT chunks, so the cuts may fall anywhere in the
    // stream. The last chunk takes what remains.
    for (std::size_t at = 0; at < data.size(); at += kChunk) {
        out += pngChunk("IDAT", std::string_view(data).substr(at, kChunk));
    }
    out += pngChunk("IEND", {});
    return out;
}

namespace {

// A width × height JPEG from libjpeg's compressor, given rows of RGB samples or, for JCS_CMYK, of
// four inks: `configure` sets it up after its defaults, `fill` writes the samples of row y.
std::string writtenJpeg(int width, int height, const std::function<void(jpeg_compress_struct&)>& configure,
                        const std::function<void(int y, std::vector<JSAMPLE>& row)>& fill,
                        J_COLOR_SPACE given = JCS_RGB) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The standard error manager prints a fatal error and exits the process, so settings that
    // libjpeg refuses do not surface as an exception.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the buffer and may replace it as the file grows, so pointer and size are
    // final only after jpeg_finish_compress. The buffer is then ours to free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = given == JCS_CMYK ? 4 : 3;
    info.in_color_space = given;
    // The defaults depend on the input colour space, which must be set first. `configure` runs
    // afterwards, or its choices would be overwritten.
    jpeg_set_defaults(&info);
    configure(info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) *
                             static_cast<std::size_t>(info.input_components));
    // jpeg_write_scanlines advances next_scanline, which ends the loop. The row buffer is reused
    // and keeps its old samples where `fill` writes none.
    while (info.next_scanline < info.image_height) {
        fill(static_cast<int>(info.next_scanline), row);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string file(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return file;
}

}  // namespace

// Encodes a one-colour picture and repeats its last scan until there are `scans`: with 10 written
// and 100 asked for, 90 copies follow. Asking for no more than libjpeg wrote leaves its scans as
// they are.
std::string progressiveJpeg(int width, int height, int scans) {
    int written = 0;
    const std::string file = writtenJpeg(
        width, height,
        [&](jpeg_compress_struct& info) {
            jpeg_simple_progression(&info);
            // Taken here because the compressor's struct is gone once writtenJpeg returns.
            written = info.num_scans;
        },
        [](int, std::vector<JSAMPLE>& row) {
            for (std::size_t i = 0; i < row.size(); i += 3) {
                row[i] = 30;
                row[i + 1] = 120;
                row[i + 2] = 220;
            }
        });
    // The last scan runs from the last start-of-scan marker to the end-of-image marker; inside
    // entropy-coded data 0xFF is never followed by 0xDA.
    const std::size_t lastScan = file.rfind("\xFF\xDA");
    // Leaves out the two-byte end marker: in a file of 5,000 bytes with its last scan at 4,900,
    // the copy has 98. The Huffman tables that scan uses were defined before it and stay in force,
    // so the copies need none of their own.
    const std::string scan = file.substr(lastScan, file.size() - 2 - lastScan);
    std::string out = file.substr(0, file.size() - 2);
    out.reserve(out.size() + scan.size() * static_cast<std::size_t>(std::max(scans - written, 0)) + 2);
    for (int i = written; i < scans; ++i) {
        out += scan;
    }
    out += "\xFF\xD9";
    return out;
}

std::string baselineJpeg(int width, int height, int quality) {
    return writtenJpeg(
        width, height, [&](jpeg_compress_struct& info) { jpeg_set_quality(&info, quality, TRUE); },
        [&](int y, std::vector<JSAMPLE>& row) {
            for (int x = 0; x < width; ++x) {
                // Red rises from left to right and green from top to bottom; at width 5 the reds
                // are 0, 63, 127, 191 and 255. The lower bound of 1 avoids dividing by zero in a
                // picture one pixel wide or high.
                row[static_cast<std::size_t>(x) * 3] = static_cast<JSAMPLE>(x * 255 / std::max(width - 1, 1));
                row[static_cast<std::size_t>(x) * 3 + 1] =
                    static_cast<JSAMPLE>(y * 255 / std::max(height - 1, 1));
                row[static_cast<std::size_t>(x) * 3 + 2] = 120;
            }
        });
}

std::string jpegOfAScanEachComponent(int width, int height) {
    return writtenJpeg(
        width, height,
        [](jpeg_compress_struct& info) {
            for (int c = 0; c < 3; ++c) {
                // Equal factors keep the colour components at full resolution; the defaults would
                // halve them both ways.
                info.comp_info[c].h_samp_factor = 1;
                info.comp_info[c].v_samp_factor = 1;
            }
            // Static because libjpeg keeps only the pointer and reads the scans in
            // jpeg_start_compress, after this function has returned.
            static jpeg_scan_info scans[3];
            for (int c = 0; c < 3; ++c) {
                // One component, `c`, with all coefficients from 0 to 63 at full precision. The
                // file therefore stays sequential although it has three scans.
                scans[c] = jpeg_scan_info{1, {c, 0, 0, 0}, 0, 63, 0, 0};
            }
            info.scan_info = scans;
            info.num_scans = 3;
        },
        [](int, std::vector<JSAMPLE>& row) { std::fill(row.begin(), row.end(), JSAMPLE{90}); });
}

std::string inkJpeg(int width, int height, InkJpegForm form, const std::function<Inks(int x, int y)>& inksAt,
                    bool progressive) {
    // Adobe's form stores each ink inverted; libjpeg's compressor takes the samples as stored
    // (turning them into YCCK when asked) and writes Adobe's marker for CMYK and YCCK alike.
    const bool inverted = form != InkJpegForm::plainCmyk;
    return writtenJpeg(
        width, height,
        [&](jpeg_compress_struct& info) {
            jpeg_set_quality(&info, 95, TRUE);
            jpeg_set_colorspace(&info, form == InkJpegForm::adobeYcck ? JCS_YCCK : JCS_CMYK);
            // Must follow jpeg_set_colorspace, which switches the marker on for both colour
            // spaces; the plain form has to turn it off again.
            info.write_Adobe_marker = form == InkJpegForm::plainCmyk ? FALSE : TRUE;
            if (progressive) {
                // The scans are chosen from the file's colour space and component count, so this
                // comes after the colour space is set.
                jpeg_simple_progression(&info);
            }
        },
        [&](int y, std::vector<JSAMPLE>& row) {
            for (int x = 0; x < width; ++x) {
                const Inks inks = inksAt(x, y);
                JSAMPLE* p = row.data() + static_cast<std::size_t>(x) * 4;
                const std::uint8_t samples[] = {inks.c, inks.m, inks.y, inks.k};
                for (int i = 0; i < 4; ++i) {
                    // Inverted, an ink of 200 is stored as 55 and full ink as 0.
                    p[i] = static_cast<JSAMPLE>(inverted ? 255 - samples[i] : samples[i]);
                }
            }
        },
        JCS_CMYK);
}

std::string uncompressedGreyPng(int width, int height) {
    std::string out;
    // A row takes `width` bytes and a filter byte; one per cent and 1024 bytes more leave room for
    // block and chunk overhead. At 999 × 1000 that is 1,011,024 bytes, reserved at once so that
    // the string need not be copied as it grows.
    out.reserve(static_cast<std::size_t>(width + 1) * static_cast<std::size_t>(std::max(height, 0)) * 101 /
                    100 +
                1024);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("uncompressedGreyPng: libpng failed");
    }
    png_set_write_fn(png, &out, appendPng, flushPng);
    // Level 0 stores the bytes as they are, so the file size follows from the dimensions and not
    // from the pattern.
    png_set_compression_level(png, 0);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A diagonal pattern that wraps at 256: x = 10, y = 2 gives 76, and x = 40, y = 0
            // gives 280 - 256 = 24.
            row[static_cast<std::size_t>(x)] = static_cast<png_byte>((x * 7 + y * 3) & 0xff);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string gifWithFrames(int canvasWidth, int canvasHeight, int frameWidth, int frameHeight, int frames) {
    std::string file;
    int error = 0;
    // giflib keeps the address of `file` as its UserData, where appendGif finds it.
    GifFileType* gif = EGifOpen(&file, appendGif, &error);
    GifColorType colours[2] = {{255, 0, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(2, colours);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, canvasWidth, canvasHeight, 1, 0, map);
    // The null colour map makes the frame use the global table, so no table of its own is part of
    // the repeated bytes.
    EGifPutImageDesc(gif, 0, 0, frameWidth, frameHeight, false, nullptr);
    std::vector<GifPixelType> line(static_cast<std::size_t>(frameWidth), 0);
    for (int y = 0; y < frameHeight; ++y) {
        EGifPutLine(gif, line.data(), frameWidth);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    // Header, screen descriptor and its two-colour table come first, the trailer last; the
    // frame between them is repeated.
    constexpr std::size_t kPrefix = 6 + 7 + 2 * 3;
    // Drops the 19 bytes before the frame and the trailer after it: a file of 60 bytes leaves 40.
    // A frame's compressed data starts afresh each time, so its bytes can be repeated unchanged.
    const std::string frame = file.substr(kPrefix, file.size() - 1 - kPrefix);
    std::string out = file.substr(0, kPrefix);
    out.reserve(kPrefix + frame.size() * static_cast<std::size_t>(std::max(frames, 0)) + 1);
    for (int i = 0; i < frames; ++i) {
        out += frame;
    }
    // The semicolon is the GIF trailer byte. With zero or fewer frames it directly follows the
    // colour table.
    out += ';';
    return out;
}

}  // namespace pf::test
