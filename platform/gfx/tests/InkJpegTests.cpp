#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/UIImage.hpp"
#include "platform/testkit/images/CraftedImages.hpp"

namespace pf {
namespace {

using test::InkJpegForm;
using test::Inks;

struct Patch {
    Inks inks;
    // The colour the inks make on screen: each light their ink and the black let through.
    int r, g, b;
};

// Six patches of 32 × 32 pixels, three wide and two high: paper, each ink alone or mixed, and
// black over them.
const Patch kPatches[] = {
    {{0, 0, 0, 0}, 255, 255, 255},   {{255, 0, 0, 0}, 0, 255, 255},   {{0, 255, 255, 0}, 255, 0, 0},
    {{0, 0, 0, 128}, 127, 127, 127}, {{128, 0, 0, 64}, 95, 191, 191}, {{40, 200, 90, 30}, 190, 49, 146},
};
constexpr int kSide = 32;

Inks inksAt(int x, int y) {
    return kPatches[(y / kSide) * 3 + x / kSide].inks;
}

// Every form of a JPEG of inks, one scan or progressive, shows the colours its inks make, at
// its own size and decoded at a reduced scale: Adobe's inverted inks (in CMYK and in the YCCK
// libjpeg turns into them) as much as plain ones. A decoder that took Adobe's samples as plain
// inks, or plain ones as inverted, would show each patch in its opposite colour.
TEST(InkJpeg, everyFormShowsTheColoursItsInksMake) {
    struct Form {
        const char* name;
        InkJpegForm form;
        bool progressive;
    };
    const Form forms[] = {
        {"adobe cmyk", InkJpegForm::adobeCmyk, false},
        {"plain cmyk", InkJpegForm::plainCmyk, false},
        {"adobe ycck", InkJpegForm::adobeYcck, false},
        {"progressive adobe ycck", InkJpegForm::adobeYcck, true},
        {"progressive plain cmyk", InkJpegForm::plainCmyk, true},
    };
    struct Decoded {
        std::optional<ImageDecodeTarget> target;
        int width, height;
    };
    // At its own size, and at a quarter (two eighths) for a target a quarter of its size.
    const Decoded sizes[] = {{std::nullopt, 96, 64}, {ImageDecodeTarget{{24, 16}, false}, 24, 16}};
    for (const auto& form : forms) {
        const std::string jpeg = test::inkJpeg(96, 64, form.form, inksAt, form.progressive);
        for (const auto& size : sizes) {
            SCOPED_TRACE(std::string(form.name) + " at " + std::to_string(size.width));
            auto decoded = UIImage::decode(std::string_view(jpeg), 1, {}, size.target);
            ASSERT_TRUE(decoded.ok()) << decoded.error().localizedDescription;
            ASSERT_EQ(decoded->pixelWidth(), size.width);
            ASSERT_EQ(decoded->pixelHeight(), size.height);
            const int side = size.width / 3;
            for (int i = 0; i < 6; ++i) {
                const Patch& patch = kPatches[i];
                const std::uint8_t* p =
                    decoded->pixels()->pixel((i % 3) * side + side / 2, (i / 3) * side + side / 2);
                SCOPED_TRACE("patch " + std::to_string(i));
                EXPECT_NEAR(p[0], patch.r, 6);
                EXPECT_NEAR(p[1], patch.g, 6);
                EXPECT_NEAR(p[2], patch.b, 6);
                EXPECT_EQ(p[3], 255);
            }
        }
    }
}

}  // namespace
}  // namespace pf
