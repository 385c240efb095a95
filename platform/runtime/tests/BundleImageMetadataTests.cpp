/*
 * Checks how a JSON side file supplies cap insets and a rendering mode for a picture. The first
 * two tests feed text straight to the parser, one with accepted and one with refused documents.
 * The last goes through files in the sandbox's caches, from the path that is derived to the
 * outcome for a present, an absent and a broken side file.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/runtime/BundleImageMetadata.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace pf {
namespace {

class BundleImageMetadataTest : public test::VirtualClockTest {};

TEST_F(BundleImageMetadataTest, sideFilesGiveCapInsetsAndRenderingMode) {
    struct Case {
        const char* json;
        std::optional<EdgeInsets> caps;
        BundleImageRendering rendering;
    };
    // Insets are listed as top, left, bottom, right. Sides left out become 0, so left 4 and right
    // 4 give {0, 4, 0, 4}; a null capInsets counts as none.
    const Case cases[] = {
        {R"({"capInsets": {"top": 16, "left": 22.5, "bottom": 16, "right": 16}, "renderingMode": "template"})",
         EdgeInsets{16, 22.5, 16, 16}, BundleImageRendering::template_},
        {R"({"capInsets": {"left": 4, "right": 4}})", EdgeInsets{0, 4, 0, 4},
         BundleImageRendering::automatic},
        {R"({"renderingMode": "original"})", std::nullopt, BundleImageRendering::original},
        {R"({"renderingMode": "automatic", "capInsets": null})", std::nullopt,
         BundleImageRendering::automatic},
        {"{}", std::nullopt, BundleImageRendering::automatic},
    };
    for (const auto& c : cases) {
        auto metadata = parseBundleImageMetadata(c.json);
        // Must stop the test on failure, since the next lines dereference the result.
        ASSERT_TRUE(metadata.ok()) << c.json;
        EXPECT_EQ(metadata->capInsets, c.caps) << c.json;
        EXPECT_EQ(metadata->rendering, c.rendering) << c.json;
    }
}

TEST_F(BundleImageMetadataTest, invalidSideFilesAreErrors) {
    // Refused are a wrong top-level type, broken syntax, a negative or quoted inset, and unknown
    // keys or modes; one bad member fails the whole document.
    const char* cases[] = {
        "[]",
        "not json",
        R"({"capInsets": {"top": -1}})",
        R"({"capInsets": {"top": "16"}})",
        R"({"capInsets": [1, 2, 3, 4]})",
        R"({"capInsets": {"middle": 3}})",
        R"({"renderingMode": "tinted"})",
        R"({"renderingMode": true})",
        R"({"slicing": {}})",
    };
    for (const char* json : cases) {
        auto metadata = parseBundleImageMetadata(json);
        ASSERT_FALSE(metadata.ok()) << json;
    }
}

TEST_F(BundleImageMetadataTest, theSideFileIsTheOneBesideThePicture) {
    const auto dir = Sandbox::current()->caches() / "Lib";
    ASSERT_TRUE(FileManager::createDirectories(dir / "images").ok());
    ASSERT_TRUE(
        FileManager::writeAtomic(dir / "images" / "bubble.json", R"({"renderingMode": "template"})").ok());
    ASSERT_TRUE(FileManager::writeAtomic(dir / "broken.json", "{").ok());

    // The side file is named by the second argument, so the @2x and @3x pictures share
    // bubble.json. The pictures themselves are never created here.
    EXPECT_EQ(bundleImageMetadataFile(dir / "images" / "bubble@2x.png", "bubble"),
              dir / "images" / "bubble.json");
    auto found = readBundleImageMetadata(dir / "images" / "bubble@3x.png", "bubble");
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found->rendering, BundleImageRendering::template_);

    // An absent side file is a success with default metadata, unlike a malformed one.
    auto none = readBundleImageMetadata(dir / "images" / "icon@2x.png", "icon");
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(*none, BundleImageMetadata{});

    auto broken = readBundleImageMetadata(dir / "broken.png", "broken");
    ASSERT_FALSE(broken.ok());
    // The message has to name the file at fault.
    EXPECT_NE(broken.error().localizedDescription.find("broken.json"), std::string::npos);
}

}  // namespace
}  // namespace pf
