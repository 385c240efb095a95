#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/ImageDecodePlan.hpp"
#include "platform/gfx/ImageSizeReader.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/testkit/images/CraftedImages.hpp"

namespace pf {
namespace {

using Status = ImageHeaderSize::Status;
using Kind = ImageLayout::Kind;

std::string bytesOfData(const Data& data) {
    return std::string(data.bytes().begin(), data.bytes().end());
}

// A width × height baseline JPEG as the codec writes it (4:2:0, one interleaved scan).
std::string jpegFromCodec(int width, int height) {
    auto bitmap = std::make_shared<Bitmap>(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bitmap->pixel(x, y)[0] = static_cast<std::uint8_t>(x);
            bitmap->pixel(x, y)[1] = static_cast<std::uint8_t>(y);
            bitmap->pixel(x, y)[3] = 255;
        }
    }
    return bytesOfData(UIImage(bitmap).jpegData(0.5).value());
}

// The coefficients of a whole w × h picture of three components: at 4:2:0 (luma in blocks of
// whole 16 × 16 MCUs, each chroma a quarter of it) or 4:4:4; 2 bytes a sample.
std::uint64_t coefficientsOf(std::uint64_t w, std::uint64_t h, bool subsampled) {
    if (!subsampled) {
        return 3 * ((w + 7) / 8) * ((h + 7) / 8) * 128;
    }
    const std::uint64_t mcusWide = (w + 15) / 16;
    const std::uint64_t mcusHigh = (h + 15) / 16;
    return (4 + 1 + 1) * mcusWide * mcusHigh * 128;
}

// Each picture at several sizes: the layout its header reads to gives the plan the decoder
// follows (the size it comes out at is the plan's), and the plan counts at least what the decoder
// keeps: the pixels it comes out at; the whole picture beside them where it is read whole (an
// interlaced PNG, a GIF's first frame, whose image also carries a copy of its file), or only a few rows of
// the source more where it shrinks as it is read (a PNG row by row, a JPEG at a reduced scale); and the
// coefficients of the whole picture for a JPEG of several scans.
TEST(ImageDecodePlan, countsWhatTheDecoderHoldsForTheSizeAsked) {
    const std::string png = test::solidPng(1200, 900);
    const std::string interlaced = test::solidPng(1200, 900, {200, 40, 10, 255}, true);
    const std::string gif = test::gifWithFrames(1200, 900, 1200, 900, 1);
    const std::string jpeg = jpegFromCodec(1203, 901);
    const std::string progressive = test::progressiveJpeg(1203, 901, 10);
    const std::string aScanEach = test::jpegOfAScanEachComponent(1203, 901);
    // JPEGs of print inks, whose four components libjpeg reads as CMYK rows.
    const auto inks = [](int x, int y) {
        return test::Inks{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 60, 20};
    };
    const std::string cmyk = test::inkJpeg(1203, 901, test::InkJpegForm::adobeCmyk, inks);
    const std::string ycck = test::inkJpeg(1203, 901, test::InkJpegForm::adobeYcck, inks);
    const std::string progressiveCmyk = test::inkJpeg(1203, 901, test::InkJpegForm::plainCmyk, inks, true);
    const std::string progressiveYcck = test::inkJpeg(1203, 901, test::InkJpegForm::adobeYcck, inks, true);
    enum class Held { whole, rows, coefficients };
    struct Case {
        const char* name;
        const std::string& bytes;
        std::optional<ImageDecodeTarget> target;
        int width, height;
        Held held;
        std::uint64_t coefficients = 0;
    };
    const std::uint64_t subsampled = coefficientsOf(1203, 901, true);
    const std::uint64_t full = coefficientsOf(1203, 901, false);
    // Four components: CMYK's at 4:4:4; YCCK's luma and black in whole 16 × 16 MCUs, its chroma
    // a quarter of them each.
    const std::uint64_t fullInks = full / 3 * 4;
    const std::uint64_t subsampledInks = subsampled / 6 * 10;
    const ImageDecodeTarget avatar{{90, 90}, true};
    const ImageDecodeTarget bubble{{300, 300}, false};
    const ImageDecodeTarget screen{{1000, 1000}, false};
    const Case cases[] = {
        {"png at its size", png, std::nullopt, 1200, 900, Held::whole},
        {"png for an avatar", png, avatar, 120, 90, Held::rows},
        {"png for a bubble", png, bubble, 300, 225, Held::rows},
        {"png for the screen", png, screen, 1200, 900, Held::whole},
        {"interlaced png for an avatar", interlaced, avatar, 120, 90, Held::whole},
        {"interlaced png for a bubble", interlaced, bubble, 300, 225, Held::whole},
        {"gif at its size", gif, std::nullopt, 1200, 900, Held::whole},
        {"gif for a bubble", gif, bubble, 300, 225, Held::whole},
        {"jpeg at its size", jpeg, std::nullopt, 1203, 901, Held::whole},
        {"jpeg for an avatar", jpeg, avatar, 151, 113, Held::rows},
        {"jpeg for a bubble", jpeg, bubble, 301, 226, Held::rows},
        {"jpeg for the screen", jpeg, screen, 1053, 789, Held::rows},
        {"progressive jpeg at its size", progressive, std::nullopt, 1203, 901, Held::coefficients,
         subsampled},
        {"progressive jpeg for a bubble", progressive, bubble, 301, 226, Held::coefficients, subsampled},
        {"jpeg of a scan each component for an avatar", aScanEach, avatar, 151, 113, Held::coefficients,
         full},
        {"cmyk jpeg at its size", cmyk, std::nullopt, 1203, 901, Held::whole},
        {"cmyk jpeg for an avatar", cmyk, avatar, 151, 113, Held::rows},
        {"ycck jpeg at its size", ycck, std::nullopt, 1203, 901, Held::whole},
        {"ycck jpeg for a bubble", ycck, bubble, 301, 226, Held::rows},
        {"ycck jpeg for the screen", ycck, screen, 1053, 789, Held::rows},
        {"progressive cmyk jpeg for an avatar", progressiveCmyk, avatar, 151, 113, Held::coefficients,
         fullInks},
        {"progressive ycck jpeg at its size", progressiveYcck, std::nullopt, 1203, 901, Held::coefficients,
         subsampledInks},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ImageHeaderLayout layout = readImageHeaderLayout(c.bytes);
        ASSERT_TRUE(layout.found());
        const ImageDecodePlan plan = planImageDecode(layout.layout, c.target, c.bytes.size());
        auto decoded = UIImage::decode(std::string_view(c.bytes), 1, {}, c.target);
        ASSERT_TRUE(decoded.ok()) << decoded.error().localizedDescription;
        EXPECT_EQ(decoded->pixelWidth(), c.width);
        EXPECT_EQ(decoded->pixelHeight(), c.height);
        EXPECT_EQ(plan.width, c.width);
        EXPECT_EQ(plan.height, c.height);
        const std::uint64_t out = decoded->pixels()->byteCount();
        const std::uint64_t whole = std::uint64_t{layout.layout.width} * layout.layout.height * 4;
        // A few rows of the source at most, whatever the picture's height.
        const std::uint64_t rows = 128 * std::uint64_t{layout.layout.width};
        switch (c.held) {
            case Held::whole: {
                // A GIF's image carries a copy of its file.
                const std::uint64_t copy = layout.layout.kind == Kind::gif ? c.bytes.size() : 0;
                EXPECT_EQ(decoded->animatedData().has_value(), copy > 0);
                EXPECT_GE(plan.heldBytes, whole + (out < whole ? out : 0) + copy);
                EXPECT_LE(plan.heldBytes, whole + out + rows + copy);
                break;
            }
            case Held::rows:
                EXPECT_GE(plan.heldBytes, out);
                EXPECT_LE(plan.heldBytes, out + rows);
                break;
            case Held::coefficients:
                EXPECT_GE(plan.heldBytes, out + c.coefficients);
                EXPECT_LE(plan.heldBytes, out + c.coefficients + rows);
                break;
        }
    }
}

// A 24-megapixel photo shown in a bubble, an avatar or near the screen's size is counted at
// about the pixels it is decoded to, a small part of its 96 MB.
TEST(ImageDecodePlan, aLargePhotoShownSmallIsCountedAtWhatItIsDecodedTo) {
    ImageLayout photo{Kind::jpeg, 6000, 4000};
    photo.components = 3;
    photo.horizontalSampling = {2, 1, 1};
    photo.verticalSampling = {2, 1, 1};
    struct Case {
        ImageDecodeTarget target;
        int width, height;
    };
    const Case cases[] = {
        {{{90, 90}, true}, 750, 500},
        {{{600, 400}, false}, 750, 500},
        {{{2436, 2436}, false}, 3000, 2000},
    };
    for (const auto& c : cases) {
        const ImageDecodePlan plan = planImageDecode(photo, c.target);
        EXPECT_EQ(plan.width, c.width);
        EXPECT_EQ(plan.height, c.height);
        const std::uint64_t pixels = std::uint64_t{4} * static_cast<std::uint64_t>(c.width * c.height);
        EXPECT_GE(plan.heldBytes, pixels);
        EXPECT_LE(plan.heldBytes, pixels + (1u << 20));
    }
}

std::string bigEndian16(std::uint32_t value) {
    return {static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
}

// A JPEG's start, a frame header of `marker` with its components' sampling factors, and what
// follows it.
std::string jpegFrame(std::uint8_t marker, const std::vector<std::uint8_t>& sampling,
                      const std::string& after) {
    std::string frame = std::string("\xFF\xD8\xFF", 3) + static_cast<char>(marker) +
                        bigEndian16(8 + 3 * static_cast<std::uint32_t>(sampling.size())) + "\x08" +
                        bigEndian16(20) + bigEndian16(30) + static_cast<char>(sampling.size());
    for (std::size_t c = 0; c < sampling.size(); ++c) {
        frame += static_cast<char>(c + 1);
        frame += static_cast<char>(sampling[c]);
        frame += '\0';
    }
    return frame + after;
}

// A scan header of `components`.
std::string scanHeader(int components) {
    std::string scan = std::string("\xFF\xDA", 2) +
                       bigEndian16(6 + 2 * static_cast<std::uint32_t>(components)) +
                       static_cast<char>(components);
    for (int c = 0; c < components; ++c) {
        scan += static_cast<char>(c + 1);
        scan += '\0';
    }
    return scan + std::string("\x00\x3F\x00", 3);
}

// The layout read from each picture's header, whole and piece by piece: what the decoders take.
TEST(ImageDecodePlan, theHeaderReadsToTheLayoutTheDecoderFollows) {
    const std::string tables =
        std::string("\xFF\xC4\x00\x04\x00\x00", 6) + std::string("\xFF\xFE\x00\x03x", 5);
    struct Case {
        const char* name;
        std::string bytes;
        Status status;
        Kind kind = Kind::png;
        bool interlaced = false;
        bool multiScan = false;
        std::vector<std::uint8_t> sampling = {};
    };
    const std::vector<Case> cases = {
        {"png", test::solidPng(30, 20), Status::found, Kind::png, false},
        {"interlaced png", test::solidPng(30, 20, {}, true), Status::found, Kind::png, true},
        {"png cut before its interlace method", test::pngStart(30, 20, true).substr(0, 28),
         Status::incomplete},
        {"png of an interlace method that is not one",
         [] {
             std::string png = test::pngStart(30, 20);
             png[28] = 2;
             return png;
         }(),
         Status::broken},
        {"gif", test::gifWithFrames(30, 20, 30, 20, 1), Status::found, Kind::gif},
        {"baseline jpeg", jpegFromCodec(30, 20), Status::found, Kind::jpeg, false, false, {0x22, 0x11, 0x11}},
        {"progressive jpeg",
         test::progressiveJpeg(30, 20, 10),
         Status::found,
         Kind::jpeg,
         false,
         true,
         {0x22, 0x11, 0x11}},
        {"jpeg of a scan each component",
         test::jpegOfAScanEachComponent(30, 20),
         Status::found,
         Kind::jpeg,
         false,
         true,
         {0x11, 0x11, 0x11}},
        {"adobe cmyk jpeg",
         test::inkJpeg(30, 20, test::InkJpegForm::adobeCmyk, [](int, int) { return test::Inks{}; }),
         Status::found,
         Kind::jpeg,
         false,
         false,
         {0x11, 0x11, 0x11, 0x11}},
        {"progressive adobe ycck jpeg",
         test::inkJpeg(
             30, 20, test::InkJpegForm::adobeYcck, [](int, int) { return test::Inks{}; }, true),
         Status::found,
         Kind::jpeg,
         false,
         true,
         {0x22, 0x11, 0x11, 0x22}},
        {"progressive frame header alone",
         jpegFrame(0xC2, {0x21, 0x11}, ""),
         Status::found,
         Kind::jpeg,
         false,
         true,
         {0x21, 0x11}},
        {"sequential frame header, tables, one-component first scan",
         jpegFrame(0xC0, {0x12, 0x11}, tables + scanHeader(1)),
         Status::found,
         Kind::jpeg,
         false,
         true,
         {0x12, 0x11}},
        {"sequential frame header, tables, interleaved first scan",
         jpegFrame(0xC1, {0x12, 0x11}, tables + scanHeader(2)),
         Status::found,
         Kind::jpeg,
         false,
         false,
         {0x12, 0x11}},
        {"sequential frame header cut before its first scan", jpegFrame(0xC0, {0x11}, tables),
         Status::incomplete},
        {"sequential frame header, then its end", jpegFrame(0xC0, {0x11}, "\xFF\xD9"), Status::broken},
        {"a second frame header", jpegFrame(0xC0, {0x11}, jpegFrame(0xC0, {0x11}, "").substr(2)),
         Status::broken},
        {"a sampling factor of 5", jpegFrame(0xC0, {0x51}, scanHeader(1)), Status::broken},
        {"a scan of more components than the frame", jpegFrame(0xC0, {0x11}, scanHeader(2)), Status::broken},
        {"html", "<html></html>", Status::notAPicture},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::size_t pieceSize :
             {std::size_t{1}, std::size_t{3}, std::size_t{29}, c.bytes.size() + 1}) {
            SCOPED_TRACE(pieceSize);
            ImageHeaderSizeReader reader;
            for (std::size_t at = 0; at < c.bytes.size(); at += pieceSize) {
                reader.read(std::string_view(c.bytes).substr(at, pieceSize));
            }
            const ImageHeaderLayout whole = readImageHeaderLayout(c.bytes);
            for (const ImageHeaderLayout* layout : {&reader.layout(), &whole}) {
                ASSERT_EQ(layout->status, c.status);
                if (c.status != Status::found) {
                    continue;
                }
                EXPECT_EQ(layout->layout.kind, c.kind);
                EXPECT_EQ(layout->layout.interlaced, c.interlaced);
                EXPECT_EQ(layout->layout.multiScan, c.multiScan);
                ASSERT_EQ(layout->layout.components, static_cast<int>(c.sampling.size()));
                for (std::size_t i = 0; i < c.sampling.size(); ++i) {
                    EXPECT_EQ(layout->layout.horizontalSampling[i], c.sampling[i] >> 4) << i;
                    EXPECT_EQ(layout->layout.verticalSampling[i], c.sampling[i] & 0x0F) << i;
                }
            }
            // The size is read as before, whatever follows it.
            if (c.status == Status::found) {
                EXPECT_TRUE(reader.size().found());
                EXPECT_EQ(reader.size().width, whole.layout.width);
                EXPECT_EQ(reader.size().height, whole.layout.height);
            }
        }
    }
}

}  // namespace
}  // namespace pf
