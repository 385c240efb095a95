/*
 * Draws a small screen of labels, a button, a text field and a round picture at scale 1, and
 * compares it with a stored PNG while letting slight differences pass. The Pango metrics are
 * installed before the screen is built, because smallScreen already lays out its views. The test
 * then either writes the reference and skips, or decodes it and counts the pixels that are too far
 * off. A failed comparison writes the actual rendering to the temporary folder for a look by eye.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/gfx/TextMetrics.hpp"
#include "platform/render/PangoTextMetrics.hpp"
#include "platform/render/ViewRenderer.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/controls/UIButton.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/UITextField.hpp"

namespace pf {
namespace {

// Set MERROW_UPDATE_FIXTURES=1 to write the reference afresh after a deliberate change.
// The source tree comes from MERROW_SOURCE_DIR when ctest runs the test, since __FILE__ may be
// relative to the build folder (compiler caches rewrite it).
std::filesystem::path fixturePath() {
    // A variable that is set but empty counts as unset, and the path then starts from this source
    // file's own folder.
    if (const char* source = std::getenv("MERROW_SOURCE_DIR"); source && *source) {
        return std::filesystem::path(source) / "platform/render/tests/fixtures/small_screen.png";
    }
    return std::filesystem::path(__FILE__).parent_path() / "fixtures" / "small_screen.png";
}
// A pixel counts as differing when its worst channel is off by more than this: 8 still passes, 9
// counts.
constexpr int kChannelTolerance = 8;
// The screen has 160 × 100 = 16000 pixels, so 80 of them may differ and the 81st fails the test.
constexpr double kMaxDifferingShare = 0.005;

// A 4×4 checker of red and blue.
UIImage checker() {
    auto bitmap = std::make_shared<Bitmap>(4, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            std::uint8_t* p = bitmap->pixel(x, y);
            // An even x + y sets the red byte (index 0), an odd one the blue byte (index 2): (0,0)
            // is red, (1,0) blue. The green byte and the other colour are not written, so the
            // checker relies on a new Bitmap starting at zero.
            p[(x + y) % 2 == 0 ? 0 : 2] = 255;
            p[3] = 255;
        }
    }
    return UIImage(bitmap);
}

std::shared_ptr<UIView> smallScreen() {
    auto root = UIView::make(Rect{0, 0, 160, 100});
    root->setBackgroundColor(UIColor::white());

    auto title = UIView::make<UILabel>(Rect{8, 6, 144, 20});
    title->setFont(UIFont::boldSystem(15));
    title->setTextColor(UIColor::darkGray());
    title->setText("Merrow");
    root->addSubview(title);

    auto note = UIView::make<UILabel>(Rect{8, 30, 80, 20});
    note->setFont(UIFont::system(11));
    note->setTextColor(UIColor::red());
    note->setText("Hello, world");
    root->addSubview(note);

    auto send = UIView::make<UIButton>(UIButton::ButtonType::system, Rect{96, 28, 56, 24});
    send->setBackgroundColor(UIColor(0, 122.0 / 255, 1, 1));
    send->layer()->setCornerRadius(6);
    send->setTitle("Send", UIControlState::normal);
    send->setTitleColor(UIColor::white(), UIControlState::normal);
    root->addSubview(send);

    auto field = UIView::make<UITextField>(Rect{8, 62, 100, 30});
    field->setBorderStyle(UITextBorderStyle::roundedRect);
    field->setFont(UIFont::system(13));
    field->setPlaceholder("Type here");
    root->addSubview(field);

    auto avatar = UIView::make<UIImageView>(Rect{116, 60, 36, 36});
    avatar->setImage(checker());
    avatar->setContentMode(UIViewContentMode::scaleAspectFill);
    // A radius of 18 is half the 36-point side, which makes the picture a circle. The clipping set
    // next is what cuts the image itself to that shape.
    avatar->layer()->setCornerRadius(18);
    avatar->setClipsToBounds(true);
    root->addSubview(avatar);

    root->layoutIfNeeded();
    return root;
}

class ReferencePngTest : public test::VirtualClockTest {};

TEST_F(ReferencePngTest, smallScreenMatchesItsReference) {
    TextMetrics::install(std::make_shared<PangoTextMetrics>());
    auto root = smallScreen();
    auto actual = ViewRenderer::image(*root, 1);
    ASSERT_TRUE(actual);

    const char* update = std::getenv("MERROW_UPDATE_FIXTURES");
    // An update run ends as skipped, not passed, because nothing was compared. Any value other
    // than 1 leaves the comparison on.
    if (update != nullptr && std::string(update) == "1") {
        ASSERT_TRUE(ViewRenderer::writePNG(*root, fixturePath().string(), 1).ok());
        GTEST_SKIP() << "reference written to " << fixturePath();
    }

    // Binary mode keeps the PNG bytes as they are on platforms that translate line ends in text
    // files.
    std::ifstream in(fixturePath(), std::ios::binary);
    ASSERT_TRUE(in) << "missing reference " << fixturePath();
    std::stringstream bytes;
    bytes << in.rdbuf();
    auto expected = UIImage::decode(bytes.str());
    ASSERT_TRUE(expected.ok());
    // Sizes must agree before the loop, which reads both bitmaps at the coordinates of the actual
    // one.
    ASSERT_EQ(expected->pixelWidth(), actual->pixelWidth());
    ASSERT_EQ(expected->pixelHeight(), actual->pixelHeight());

    int differing = 0;
    int worst = 0;
    for (int y = 0; y < actual->pixelHeight(); ++y) {
        for (int x = 0; x < actual->pixelWidth(); ++x) {
            const std::uint8_t* a = actual->pixels()->pixel(x, y);
            const std::uint8_t* e = expected->pixels()->pixel(x, y);
            int delta = 0;
            for (int c = 0; c < 4; ++c) {
                // The bytes are widened to int before the subtraction, so a negative difference
                // does not wrap. Alpha counts like a colour: 250,10,0,255 against 255,0,0,255
                // gives 10, which is over the tolerance.
                delta = std::max(delta, std::abs(a[c] - e[c]));
            }
            worst = std::max(worst, delta);
            if (delta > kChannelTolerance) {
                ++differing;
            }
        }
    }
    const int total = actual->pixelWidth() * actual->pixelHeight();
    if (differing > total * kMaxDifferingShare) {
        // The result of this write is ignored, since the test is failing already and the counts
        // are reported either way.
        const auto out = std::filesystem::temp_directory_path() / "small_screen.actual.png";
        (void)ViewRenderer::writePNG(*root, out.string(), 1);
        ADD_FAILURE() << differing << " of " << total << " pixels differ (worst channel delta " << worst
                      << "); the rendering is in " << out;
    }
}

}  // namespace
}  // namespace pf
