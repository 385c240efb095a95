// Every screen of the gallery, drawn as a host would see it, matches its committed reference
// picture and passes the gallery's checks.
//
// After a deliberate change of a screen, `scripts/screens --update` writes the references
// afresh; look at each changed picture before committing it. On a mismatch the test writes
// the picture and a difference image (the reference in grey, differing pixels in magenta)
// and names them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "apps/gallery/GalleryEntries.hpp"
#include "apps/gallery/GalleryPicture.hpp"

namespace gallery {
namespace {

// Faults the gallery's checks find that are known and being mended elsewhere: entry name →
// the checks whose faults are tolerated on it. Keep this list short and visible; remove an
// entry as soon as its screen is mended.
const std::map<std::string, std::set<std::string>> kKnownFaults = {};

std::filesystem::path sourceDir() {
    if (const char* source = std::getenv("MERROW_SOURCE_DIR"); source && *source) {
        return source;
    }
    return std::filesystem::current_path();
}

std::filesystem::path referencePath(const std::string& name) {
    return sourceDir() / "apps/gallery/references" / (name + ".png");
}

std::filesystem::path mismatchDir() {
    if (const char* dir = std::getenv("MERROW_GALLERY_MISMATCHES"); dir && *dir) {
        return dir;
    }
    return std::filesystem::temp_directory_path() / "merrow-gallery-mismatches";
}

std::string checkName(const std::string& fault) {
    return fault.substr(0, fault.find(':'));
}

class GalleryTest : public ::testing::TestWithParam<std::string> {};

TEST_P(GalleryTest, screenMatchesItsReferenceAndPassesTheChecks) {
    const Entry* entry = findEntry(GetParam());
    ASSERT_NE(entry, nullptr);
    const Rendering rendering = render(*entry);
    ASSERT_FALSE(rendering.failure) << entry->name << " could not be built: " << *rendering.failure;
    ASSERT_TRUE(rendering.picture);

    const auto known = kKnownFaults.find(entry->name);
    for (const auto& fault : rendering.faults) {
        if (known != kKnownFaults.end() && known->second.count(checkName(fault)) != 0) {
            std::cout << "[known fault] " << entry->name << ": " << fault << "\n";
            continue;
        }
        ADD_FAILURE() << entry->name << ": " << fault;
    }

    const auto reference = readPNG(referencePath(entry->name));
    if (!reference.ok()) {
        ADD_FAILURE() << "no reference picture " << referencePath(entry->name)
                      << "; write it with scripts/screens --update after looking at it";
        return;
    }
    const Comparison comparison = compare(*rendering.picture, *reference);
    if (!comparison.matches()) {
        const auto dir = mismatchDir();
        const auto actualPath = dir / (entry->name + ".png");
        const auto diffPath = dir / (entry->name + ".diff.png");
        (void)writePNG(*rendering.picture, actualPath);
        if (comparison.difference) {
            (void)writePNG(*comparison.difference, diffPath);
        }
        ADD_FAILURE() << entry->name << " differs from its reference: " << comparison.summary()
                      << "\n  picture: " << actualPath << "\n  difference: " << diffPath
                      << "\n  reference: " << referencePath(entry->name);
    }
}

std::vector<std::string> entryNames() {
    std::vector<std::string> names;
    for (const auto& entry : entries()) {
        names.push_back(entry.name);
    }
    return names;
}

INSTANTIATE_TEST_SUITE_P(Screens, GalleryTest, ::testing::ValuesIn(entryNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(GalleryKnownFaults, nameOnlyEntriesOfTheGallery) {
    for (const auto& [name, checks] : kKnownFaults) {
        EXPECT_NE(findEntry(name), nullptr) << name;
        EXPECT_FALSE(checks.empty()) << name;
    }
}

}  // namespace
}  // namespace gallery
