/*
 * Checks how UIImage::named finds a picture by name in a bundle: which scale's file it picks, what
 * a registered image or an unusable name gives, and what a JSON side file adds. The fixture writes
 * real PNG and JSON files below a folder in the sandbox's home, and the tests then open that
 * folder as a bundle and look names up. Pictures are blank, so a test recognises the file that was
 * picked by its pixel width. The screen scale is set on PlatformInfo before the look-up that
 * depends on it.
 */
#include <gtest/gtest.h>

#include <any>
#include <filesystem>

#include "platform/gfx/UIImage.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/runtime/ResourceRegistry.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace pf {
namespace {

class ImageNamedTest : public test::VirtualClockTest {
protected:
    // Set as the fixture is constructed, after its base class, so the current sandbox must exist
    // by then.
    std::filesystem::path dir = Sandbox::current()->home() / "Bundle";

    // A failed ASSERT here returns from this helper only; the calling test goes on and fails at
    // its look-up.
    void writePng(const std::string& fileName, int width, int height = 2) {
        auto png = UIImage(std::make_shared<Bitmap>(width, height)).pngData();
        ASSERT_TRUE(png.ok());
        ASSERT_TRUE(FileManager::createDirectories(dir / "images").ok());
        ASSERT_TRUE(FileManager::writeAtomic(dir / "images" / fileName, png->toString()).ok());
    }

    void writeFile(const std::filesystem::path& file, const std::string& text) {
        ASSERT_TRUE(FileManager::createDirectories(file.parent_path()).ok());
        ASSERT_TRUE(FileManager::writeAtomic(file, text).ok());
    }
};

TEST_F(ImageNamedTest, findsTheFileForTheScreenScaleFirst) {
    writePng("icon.png", 10);
    writePng("icon@2x.png", 20);
    writePng("plain.png", 5);
    writePng("big@3x.png", 30);
    auto bundle = Bundle::fromDirectory("Lib", "com.example.lib", dir);
    struct Case {
        double screenScale;
        const char* name;
        int pixelWidth;
        double scale;
    };
    // The widths show the order. At 2 the @2x file (20) beats the plain one (10); with no @2x
    // file, the plain one serves at scale 1, and a lone @3x file serves at scale 3.
    const Case cases[] = {
        {2, "icon", 20, 2},
        {1, "plain", 5, 1},
        {2, "plain", 5, 1},
        {2, "big", 30, 3},
    };
    for (const auto& c : cases) {
        PlatformInfo::current().scale = c.screenScale;
        auto image = UIImage::named(c.name, bundle);
        ASSERT_TRUE(image.has_value()) << c.name;
        EXPECT_EQ(image->pixelWidth(), c.pixelWidth) << c.name;
        EXPECT_EQ(image->scale(), c.scale) << c.name;
        // The image keeps the name asked for, without the @2x or @3x of its file.
        EXPECT_EQ(image->name(), c.name);
    }
}

TEST_F(ImageNamedTest, laterLookUpsGiveTheSameImage) {
    writePng("icon.png", 10);
    auto bundle = Bundle::fromDirectory("Lib", "com.example.lib", dir);
    auto first = UIImage::named("icon", bundle);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(UIImage::named("icon", bundle), first);
}

TEST_F(ImageNamedTest, registeredImagesWinAndMissingOrUnsafeNamesGiveNone) {
    writePng("icon.png", 10);
    auto bundle = Bundle::fromDirectory("Lib", "com.example.lib", dir);
    UIImage registered(std::make_shared<Bitmap>(3, 3));
    // Registered under the bundle's name, "Lib", and the same image name as the file, so both
    // could answer; the 3 × 3 image must win over the 10 × 2 file.
    ResourceRegistry::shared()->add(kImageKind, "Lib", "icon", std::any(registered));
    EXPECT_EQ(UIImage::named("icon", bundle), registered);
    EXPECT_FALSE(UIImage::named("absent", bundle).has_value());
    // Followed from the bundle's folder, this path leads back to the existing icon.png, so the
    // name must be refused for its form and not for a missing file.
    EXPECT_FALSE(UIImage::named("../Bundle/images/icon", bundle).has_value());
    EXPECT_FALSE(UIImage::named("icon").has_value());  // not in the main bundle
}

TEST_F(ImageNamedTest, theSideFileBesideThePictureGivesCapInsetsAndTemplateRendering) {
    PlatformInfo::current().scale = 2;
    // 20×16 points at @2x.
    for (const char* name : {"bubble", "icon", "broken", "tooWide", "elsewhere"}) {
        writePng(std::string(name) + "@2x.png", 40, 32);
    }
    writeFile(
        dir / "images" / "bubble.json",
        R"({"capInsets": {"top": 6, "left": 9, "bottom": 6, "right": 7}, "renderingMode": "template"})");
    writeFile(dir / "images" / "icon.json", R"({"renderingMode": "original"})");
    writeFile(dir / "images" / "broken.json", R"({"capInsets": {"top": -1}})");
    // Insets are in points: 12 + 9 = 21 is more than the 20 points of width, though it would fit
    // in the 40 pixels. The bubble's 9 + 7 = 16 fits.
    writeFile(dir / "images" / "tooWide.json", R"({"capInsets": {"left": 12, "right": 9}})");
    // A side file in another folder belongs to another image.
    writeFile(dir / "other" / "elsewhere.json", R"({"renderingMode": "template"})");
    auto bundle = Bundle::fromDirectory("Lib", "com.example.lib", dir);

    struct Case {
        const char* name;
        std::optional<EdgeInsets> caps;
        UIImageRenderingMode mode;
    };
    // A side file with unusable insets does not lose the picture: it still loads, with no insets
    // and the automatic mode. The insets are listed as top, left, bottom, right.
    const Case cases[] = {
        {"bubble", EdgeInsets{6, 9, 6, 7}, UIImageRenderingMode::alwaysTemplate},
        {"icon", std::nullopt, UIImageRenderingMode::alwaysOriginal},
        {"broken", std::nullopt, UIImageRenderingMode::automatic},
        {"tooWide", std::nullopt, UIImageRenderingMode::automatic},
        {"elsewhere", std::nullopt, UIImageRenderingMode::automatic},
    };
    for (const auto& c : cases) {
        auto image = UIImage::named(c.name, bundle);
        ASSERT_TRUE(image.has_value()) << c.name;
        EXPECT_EQ(image->size(), (Size{20, 16})) << c.name;
        EXPECT_EQ(image->capInsets(), c.caps) << c.name;
        EXPECT_EQ(image->renderingMode(), c.mode) << c.name;
    }
}

}  // namespace
}  // namespace pf
