#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gfx/ImageSizeReader.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/testkit/images/CraftedImages.hpp"

namespace pf {
namespace {

using Status = ImageHeaderSize::Status;

std::string bigEndian32(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// A PNG's signature and header chunk (the chunk's checksum left out: the reader does not check it).
std::string pngHeader(std::uint32_t width, std::uint32_t height, std::string type = "IHDR") {
    return std::string("\x89PNG\r\n\x1a\n", 8) + bigEndian32(13) + type + bigEndian32(width) +
           bigEndian32(height) + std::string("\x08\x06\x00\x00\x00", 5);
}

std::string gifHeader(std::uint32_t width, std::uint32_t height) {
    return std::string("GIF89a") + static_cast<char>(width & 0xFF) + static_cast<char>(width >> 8) +
           static_cast<char>(height & 0xFF) + static_cast<char>(height >> 8) + std::string("\x80\x00\x00", 3);
}

// A JPEG's start, `before` (whole segments), then a baseline frame header.
std::string jpegHeader(std::uint32_t width, std::uint32_t height, const std::string& before = "") {
    return std::string("\xFF\xD8", 2) + before + std::string("\xFF\xC0\x00\x11\x08", 5) +
           static_cast<char>(height >> 8) + static_cast<char>(height & 0xFF) + static_cast<char>(width >> 8) +
           static_cast<char>(width & 0xFF) + std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
}

// An APP1 segment of `size` bytes of data, as a photo's camera data is carried.
std::string app1(std::size_t size) {
    const std::size_t length = size + 2;
    return std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) +
           std::string(size, 'x');
}

struct SizeCase {
    const char* name;
    std::string bytes;
    Status status;
    std::uint32_t width = 0, height = 0;
};

// Pictures, headers alone and broken or cut starts, with the size each reads to.
std::vector<SizeCase> sizeCases() {
    return {
        // Whole files written by the codecs.
        {"png file", test::solidPng(300, 200), Status::found, 300, 200},
        {"interlaced 16-bit png", test::solidPng(7, 9, {}, true, 16), Status::found, 7, 9},
        {"gif file", test::gifWithFrames(640, 480, 10, 10, 2), Status::found, 640, 480},
        {"progressive jpeg", test::progressiveJpeg(33, 17, 10), Status::found, 33, 17},
        {"jpeg file",
         [] {
             auto bitmap = std::make_shared<Bitmap>(40, 30);
             auto jpeg = UIImage(bitmap).jpegData(0.8).value();
             return std::string(jpeg.bytes().begin(), jpeg.bytes().end());
         }(),
         Status::found, 40, 30},
        // Headers alone.
        {"png header", pngHeader(1, 65'535), Status::found, 1, 65'535},
        {"gif87a", std::string("GIF87a\x10\x00\x20\x00", 10), Status::found, 16, 32},
        {"jpeg after camera data, fill bytes and a restart marker",
         jpegHeader(4'000, 3'000, app1(60'000) + std::string("\xFF\xFF\xFF\xD0", 4)), Status::found, 4'000,
         3'000},
        {"progressive frame header",
         [] {
             std::string bytes = jpegHeader(12, 34);
             bytes[3] = static_cast<char>(0xC2);
             return bytes;
         }(),
         Status::found, 12, 34},
        // Absurd sizes: read as given within each format's range, refused beyond it.
        {"png of 2^31 - 1 square", pngHeader(0x7FFF'FFFF, 0x7FFF'FFFF), Status::found, 0x7FFF'FFFF,
         0x7FFF'FFFF},
        {"png wider than 2^31 - 1", pngHeader(0x8000'0000, 1), Status::broken},
        {"png of no width", pngHeader(0, 10), Status::broken},
        {"gif of 65535 square", gifHeader(65'535, 65'535), Status::found, 65'535, 65'535},
        {"gif of no height", gifHeader(10, 0), Status::broken},
        {"jpeg of 65535 square", jpegHeader(65'535, 65'535), Status::found, 65'535, 65'535},
        {"jpeg of no width", jpegHeader(0, 10), Status::broken},
        // Cut before the size: more bytes may still tell it.
        {"nothing", "", Status::incomplete},
        {"png signature cut", "\x89PN", Status::incomplete},
        {"png cut in its height", pngHeader(5, 5).substr(0, 23), Status::incomplete},
        {"gif signature cut", "GIF8", Status::incomplete},
        {"gif cut in its height", gifHeader(5, 5).substr(0, 9), Status::incomplete},
        {"jpeg start only", std::string("\xFF\xD8", 2), Status::incomplete},
        {"jpeg cut in camera data", jpegHeader(8, 8, app1(1'000)).substr(0, 600), Status::incomplete},
        {"jpeg cut in its frame header", jpegHeader(8, 8).substr(0, 10), Status::incomplete},
        // Not a picture, or broken before its size.
        {"html", "<html>not a picture</html>", Status::notAPicture},
        {"png whose first chunk is not its header", pngHeader(5, 5, "IDAT"), Status::broken},
        {"gif of another version", std::string("GIF88a\x01\x00\x01\x00", 10), Status::notAPicture},
        // Stray bytes between a JPEG's segments are passed over, as its decoder does.
        {"jpeg of stray bytes", std::string("\xFF\xD8\x12\x34\xFF\x00", 6), Status::incomplete},
        {"jpeg frame header after stray bytes", jpegHeader(9, 7, std::string("\x12\x34\xFF\x00", 4)),
         Status::found, 9, 7},
        {"jpeg image data before its frame header", std::string("\xFF\xD8\xFF\xDA\x00\x08", 6),
         Status::broken},
        {"jpeg end before its frame header", std::string("\xFF\xD8\xFF\xD9", 4), Status::broken},
        {"jpeg segment shorter than its length", std::string("\xFF\xD8\xFF\xE0\x00\x01", 6), Status::broken},
        {"jpeg frame header shorter than a frame", std::string("\xFF\xD8\xFF\xC0\x00\x05\x08\x00\x01", 9),
         Status::broken},
        {"jpeg segment of no data, then its frame header",
         jpegHeader(6, 5, std::string("\xFF\xFE\x00\x02", 4)), Status::found, 6, 5},
    };
}

TEST(ImageSizeReader, readsTheSizeOfPngGifAndJpegHeaders) {
    for (const auto& c : sizeCases()) {
        const ImageHeaderSize size = readImageHeaderSize(c.bytes);
        EXPECT_EQ(size.status, c.status) << c.name;
        EXPECT_EQ(size.width, c.width) << c.name;
        EXPECT_EQ(size.height, c.height) << c.name;
        EXPECT_EQ(size.pixels(), std::uint64_t{c.width} * c.height) << c.name;
    }
}

// Every start of a picture cut before its size asks for more; from the size on it is found.
TEST(ImageSizeReader, everyStartOfAPictureIsIncompleteUntilItsSize) {
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t sizeEnds;
    };
    const std::vector<Case> cases = {
        {"png", pngHeader(3, 4), 24},
        {"gif", gifHeader(3, 4), 10},
        {"jpeg", jpegHeader(3, 4, app1(20)), 2 + 24 + 9},
    };
    for (const auto& c : cases) {
        for (std::size_t n = 0; n <= c.bytes.size(); ++n) {
            const auto size = readImageHeaderSize(std::string_view(c.bytes).substr(0, n));
            EXPECT_EQ(size.status, n < c.sizeEnds ? Status::incomplete : Status::found) << c.name << " " << n;
        }
    }
}

// Read piece by piece, in pieces of one byte and up, a picture reads after each piece as all the
// bytes so far read at once.
TEST(ImageSizeReader, piecesReadAsTheirBytesReadAtOnce) {
    for (const auto& c : sizeCases()) {
        for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{25},
                                            std::size_t{4'096}, c.bytes.size() + 1}) {
            ImageHeaderSizeReader reader;
            const std::string_view bytes = c.bytes;
            for (std::size_t at = 0; at < bytes.size(); at += pieceSize) {
                const std::size_t end = std::min(bytes.size(), at + pieceSize);
                const ImageHeaderSize read = reader.read(bytes.substr(at, end - at));
                // Checked at every piece of the smaller files, at the last of the larger.
                if (end <= 2'000 || end == bytes.size()) {
                    const ImageHeaderSize whole = readImageHeaderSize(bytes.substr(0, end));
                    ASSERT_EQ(read.status, whole.status)
                        << c.name << " in pieces of " << pieceSize << " to " << end;
                    ASSERT_EQ(read.width, whole.width) << c.name << " " << pieceSize;
                    ASSERT_EQ(read.height, whole.height) << c.name << " " << pieceSize;
                }
            }
            EXPECT_EQ(reader.size().status, c.status) << c.name << " in pieces of " << pieceSize;
            EXPECT_EQ(reader.size().pixels(), std::uint64_t{c.width} * c.height) << c.name;
        }
    }
}

}  // namespace
}  // namespace pf
