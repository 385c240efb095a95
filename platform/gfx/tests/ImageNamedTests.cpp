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
    std::filesystem::path dir = Sandbox::current()->home() / "Bundle";

    void writePng(const std::string& fileName, int width) {
        auto png = UIImage(std::make_shared<Bitmap>(width, 2)).pngData();
        ASSERT_TRUE(png.ok());
        ASSERT_TRUE(FileManager::createDirectories(dir / "images").ok());
        ASSERT_TRUE(FileManager::writeAtomic(dir / "images" / fileName, png->toString()).ok());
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
    ResourceRegistry::shared()->add(kImageKind, "Lib", "icon", std::any(registered));
    EXPECT_EQ(UIImage::named("icon", bundle), registered);
    EXPECT_FALSE(UIImage::named("absent", bundle).has_value());
    EXPECT_FALSE(UIImage::named("../Bundle/images/icon", bundle).has_value());
    EXPECT_FALSE(UIImage::named("icon").has_value());  // not in the main bundle
}

}  // namespace
}  // namespace pf
