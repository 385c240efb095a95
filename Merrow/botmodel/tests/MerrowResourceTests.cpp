/*
 * Checks where texts, images and nibs are found when both the host app and the framework may
 * supply them. A look-up asks the host's main bundle first and then the framework's own bundle, so
 * an app can replace a resource by registering one under the same name. The tests fill the shared
 * bundles and registry directly and then call the look-up functions. What comes back when neither
 * side has the resource differs by kind: a text gives its key, an image gives nothing, and a nib
 * is still returned but has no contents.
 */
#include <gtest/gtest.h>

#include "Merrow/botmodel/MerrowBundle.hpp"
#include "Merrow/botmodel/MerrowNib.hpp"
#include "Merrow/botmodel/MerrowObjectID.hpp"
#include "platform/runtime/Environment.hpp"
#include "platform/runtime/ResourceRegistry.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace {

class MerrowResourcesTest : public pf::test::VirtualClockTest {
protected:
    // The strings go into the default table of the main bundle under "en", the place where the
    // host's own texts are looked for.
    void hostStrings(pf::Bundle::Strings strings) {
        pf::Bundle::main()->addStrings(pf::Bundle::kDefaultTable, "en", std::move(strings));
    }
};

TEST_F(MerrowResourcesTest, textsComeFromTheHostFirstThenTheFrameworkTable) {
    // The second text repeats its key, which is how a look-up reports a missing text; the
    // framework's "Skip" must therefore still be reached.
    hostStrings({{"searchPlaceholder", "Find"}, {"common.actions.skip", "common.actions.skip"}});
    struct Case {
        const char* key;
        const char* text;
    };
    const Case cases[] = {
        {"searchPlaceholder", "Find"},           // the host's own text wins over the table
        {"iOS_photo_library", "Photo library"},  // only the framework knows it
        {"common.actions.skip", "Skip"},         // a host text equal to its key counts as missing
        {"merrow.unknown", "merrow.unknown"},    // nobody knows it
        {"greeting %s", "greeting %@"},          // the host conversion alone makes it differ
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ov::MerrowLocalizedString(c.key), c.text) << c.key;
    }
}

TEST_F(MerrowResourcesTest, frameworkTableFollowsThePreferredLanguage) {
    struct Case {
        const char* language;
        const char* skip;
        const char* search;
    };
    // The host adds no strings here, so the results come from the framework's table. The regions
    // show that "fr-FR" finds the French texts and "en-GB" the English ones.
    for (const Case& c : {Case{"fr-FR", "Passer", "Rechercher"}, Case{"en-GB", "Skip", "Search"}}) {
        pf::Locale::setPreferredLanguages({c.language});
        EXPECT_EQ(ov::MerrowLocalizedString("common.actions.skip"), c.skip) << c.language;
        EXPECT_EQ(ov::MerrowLocalizedString("searchPlaceholder"), c.search) << c.language;
    }
}

TEST_F(MerrowResourcesTest, theBundleIsRegisteredOnceWithTheFrameworkIdentifier) {
    auto bundle = ov::MerrowBundle();
    // Asking twice must give the same bundle, since resources registered under its name have to be
    // found by later callers.
    EXPECT_EQ(bundle, ov::MerrowBundle());
    EXPECT_EQ(bundle->name(), "Merrow");
    EXPECT_EQ(bundle->identifier(), ov::kMerrowBundleIdentifier);
    EXPECT_EQ(pf::Bundle::named("Merrow"), bundle);
}

TEST_F(MerrowResourcesTest, imagesComeFromTheHostFirstThenTheFramework) {
    pf::UIImage host(std::make_shared<pf::Bitmap>(1, 1));
    pf::UIImage framework(std::make_shared<pf::Bitmap>(1, 1));
    auto registry = pf::ResourceRegistry::shared();
    const std::string hostName = pf::Bundle::main()->name();
    // "both" is registered on each side to test precedence, and "mine" only in the framework to
    // test the fallback.
    registry->add(pf::kImageKind, hostName, "both", std::any(host));
    registry->add(pf::kImageKind, "Merrow", "both", std::any(framework));
    registry->add(pf::kImageKind, "Merrow", "mine", std::any(framework));
    EXPECT_EQ(ov::MerrowImage("both"), host);
    EXPECT_EQ(ov::MerrowImage("mine"), framework);
    EXPECT_FALSE(ov::MerrowImage("neither").has_value());
}

TEST_F(MerrowResourcesTest, nibsComeFromTheHostOnlyWhenItShipsOne) {
    auto registry = pf::ResourceRegistry::shared();
    registry->add(pf::kNibKind, pf::Bundle::main()->name(), "ChatCell", std::string("host cell"));
    registry->add(pf::kNibKind, "Merrow", "ChatCell", std::string("framework cell"));
    registry->add(pf::kNibKind, "Merrow", "BubbleCell", std::string("framework bubble"));
    EXPECT_EQ(ov::MerrowNib("ChatCell").contents<std::string>(), "host cell");
    EXPECT_EQ(ov::MerrowNib("BubbleCell").contents<std::string>(), "framework bubble");
    // An unknown name still gives a nib tied to the framework's bundle; the gap shows only when
    // the contents are read.
    auto missing = ov::MerrowNib("Nowhere");
    EXPECT_EQ(missing.bundle(), ov::MerrowBundle());
    EXPECT_EQ(missing.contents<std::string>(), std::nullopt);
}

}  // namespace
