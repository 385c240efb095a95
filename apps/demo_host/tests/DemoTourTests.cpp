#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "apps/demo_host/tests/DemoHostFixture.hpp"
#include "apps/gallery/GalleryPicture.hpp"

namespace demo_host::test {
namespace {

// The source tree (the test main sets it when the environment does not).
std::filesystem::path sourceDir() {
    const char* dir = std::getenv("MERROW_SOURCE_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::current_path();
}

std::set<std::string> shotNames(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() == ".png") {
            names.insert(entry.path().stem().string());
        }
    }
    return names;
}

// The tour plays the sample bot "tour" to its end on a fresh home; every shot matches its
// committed reference within the gallery's tolerance, and a second run draws the same pixels.
// After a deliberate change of a screen, write the references afresh with
//   merrow_demo_host --headless --script apps/demo_host/tours/tour.txt --out apps/demo_host/references
// and delete the .txt dumps it writes beside them (look at each picture before committing it).
TEST_F(HeadlessTest, theTourMatchesItsReferencesAndDrawsTheSamePicturesTwice) {
    const auto root = sourceDir();
    const auto script = root / "apps/demo_host/tours/tour.txt";
    const auto references = root / "apps/demo_host/references";
    ASSERT_TRUE(std::filesystem::exists(script)) << script;
    std::ostringstream text;
    text << std::ifstream(script).rdbuf();

    ASSERT_EQ(run(text.str(), "first"), 0) << log.str();
    ASSERT_EQ(run(text.str(), "second"), 0) << log.str();
    EXPECT_NE(log.str().find("the bot ended"), std::string::npos) << log.str();

    const auto shots = shotNames(dir / "first");
    EXPECT_EQ(shots, shotNames(references)) << "every shot has a reference and every reference a shot";
    EXPECT_GE(shots.size(), 15u);
    for (const auto& name : shots) {
        SCOPED_TRACE(name);
        auto first = gallery::readPNG(dir / "first" / (name + ".png"));
        auto second = gallery::readPNG(dir / "second" / (name + ".png"));
        ASSERT_TRUE(first.ok() && second.ok());
        ASSERT_TRUE(first->pixels() && second->pixels());
        EXPECT_EQ(first->pixels()->rgba, second->pixels()->rgba) << "two runs drew different pictures";
        auto reference = gallery::readPNG(references / (name + ".png"));
        if (!reference.ok()) {
            continue;
        }
        const auto comparison = gallery::compare(*first, *reference);
        EXPECT_TRUE(comparison.matches()) << comparison.summary();
    }
}

}  // namespace
}  // namespace demo_host::test
