/*
 * Pins path handling that works on strings alone: splitting a path, taking its last component or
 * extension, and joining parts again. The paths are plain text and need not exist on disk.
 * Repeated and trailing slashes are mostly normalised away, with the root kept as a component of
 * its own.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/values/TextPaths.hpp"

namespace pf::text {
namespace {

TEST(TextPaths, componentOperationsFollowThePlatform) {
    struct Case {
        std::string path;
        std::string last;
        std::string extension;
        std::string withoutLast;
        std::string withoutExtension;
    };
    // Trailing slashes are ignored when the last component is sought, and doubled ones collapse:
    // "//a//b.txt//" gives "b.txt" inside "/a". A dot at the start or end of a name begins no
    // extension, so ".profile" and "name." stay whole, and just the last extension goes:
    // "archive.tar.gz" becomes "archive.tar". The root is its own parent.
    const std::vector<Case> cases = {
        {"/tmp/scratch.tiff", "scratch.tiff", "tiff", "/tmp", "/tmp/scratch"},
        {"/a/b/", "b", "", "/a", "/a/b"},
        {"//a//b.txt//", "b.txt", "txt", "/a", "/a/b"},
        {"/tmp", "tmp", "", "/", "/tmp"},
        {"/", "/", "", "/", "/"},
        {"", "", "", "", ""},
        {"scratch", "scratch", "", "", "scratch"},
        {"scratch.bundle/", "scratch.bundle", "bundle", "", "scratch"},
        {"scratch..tiff", "scratch..tiff", "tiff", "", "scratch."},
        {".profile", ".profile", "", "", ".profile"},
        {"/home/.profile", ".profile", "", "/home", "/home/.profile"},
        {"name.", "name.", "", "", "name."},
        {"a.b/c", "c", "", "a.b", "a.b/c"},
        {"archive.tar.gz", "archive.tar.gz", "gz", "", "archive.tar"},
        {"~/docs/x.json", "x.json", "json", "~/docs", "~/docs/x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lastPathComponent(c.path), c.last) << c.path;
        EXPECT_EQ(pathExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(deletingLastPathComponent(c.path), c.withoutLast) << c.path;
        EXPECT_EQ(deletingPathExtension(c.path), c.withoutExtension) << c.path;
    }
}

TEST(TextPaths, pathComponentsKeepTheRootAndATrailingSlash) {
    using List = std::vector<std::string>;
    EXPECT_EQ(pathComponents("tmp/scratch"), (List{"tmp", "scratch"}));
    EXPECT_EQ(pathComponents("/tmp/scratch"), (List{"/", "tmp", "scratch"}));
    // A doubled slash adds no empty component, but a trailing one is reported as a final "/".
    EXPECT_EQ(pathComponents("/tmp//scratch/"), (List{"/", "tmp", "scratch", "/"}));
    EXPECT_EQ(pathComponents("/"), (List{"/"}));
    EXPECT_EQ(pathComponents(""), (List{}));
}

TEST(TextPaths, appendingJoinsWithOneSlash) {
    EXPECT_EQ(appendingPathComponent("/tmp", "scratch.tiff"), "/tmp/scratch.tiff");
    EXPECT_EQ(appendingPathComponent("/tmp/", "scratch.tiff"), "/tmp/scratch.tiff");
    // Slashes on both sides of the joint, and at the end of the result, are reduced, so this gives
    // "/tmp/x".
    EXPECT_EQ(appendingPathComponent("/tmp//", "/x/"), "/tmp/x");
    EXPECT_EQ(appendingPathComponent("/", "x"), "/x");
    EXPECT_EQ(appendingPathComponent("", "x"), "x");
    // Appending nothing still normalises the path by removing its trailing slash.
    EXPECT_EQ(appendingPathComponent("/tmp/", ""), "/tmp");

    EXPECT_EQ(appendingPathExtension("/tmp/scratch", "tiff"),
              std::optional<std::string>("/tmp/scratch.tiff"));
    // The trailing slash goes first; otherwise the result would be a hidden file inside the
    // directory.
    EXPECT_EQ(appendingPathExtension("/tmp/", "tiff"), std::optional<std::string>("/tmp.tiff"));
    // There is no result when the path has no name to extend, or when the extension is empty or
    // contains a slash.
    EXPECT_EQ(appendingPathExtension("", "tiff"), std::nullopt);
    EXPECT_EQ(appendingPathExtension("/", "tiff"), std::nullopt);
    EXPECT_EQ(appendingPathExtension("a", ""), std::nullopt);
    EXPECT_EQ(appendingPathExtension("a", "b/c"), std::nullopt);
}

}  // namespace
}  // namespace pf::text
