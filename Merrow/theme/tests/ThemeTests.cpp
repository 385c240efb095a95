/*
 * Checks the theme from its plain defaults up to the theme built from the framework's resources.
 * The early tests compare values held in memory; the typing animation tests write small JSON files
 * into the sandbox, load them and compare the rewritten text. The last two tests go through one
 * table of theme images, first with the shipped bundle at two screen scales, then with copies of
 * it that each lack one resource. Several tests change process-wide state, namely the service
 * context, the main bundle and the registered framework bundle, so the order of their set-up steps
 * matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Merrow/theme/MerrowBundle.hpp"
#include "Merrow/theme/OVAppearance.hpp"
#include "Merrow/theme/OVAppearanceManager.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace {

class ThemeTest : public pf::test::VirtualClockTest {};

// Collects every fill colour ("c" of a "fl" item) of a Lottie document, in document order.
void collectFills(const pf::Value& value, std::vector<pf::Value>& out) {
    // Fills may sit at any depth, so the walk enters every member and element, including those of
    // a fill item itself. A colour is still added just once, when the object that carries the "ty"
    // is visited.
    if (const auto* object = value.asObject()) {
        auto type = value.find("ty");
        if (type && type->asString() == "fl") {
            if (auto c = value.find("c")) {
                out.push_back(*c->find("k"));
            }
        }
        for (const auto& [key, member] : *object) {
            collectFills(member, out);
        }
    } else if (const auto* array = value.asArray()) {
        for (const auto& element : *array) {
            collectFills(element, out);
        }
    }
}

}  // namespace

// A new theme has no bubble styles, so it is not usable for chat screens until somebody fills them
// in.
TEST_F(ThemeTest, newAppearanceHasTheDocumentedDefaults) {
    OVAppearance appearance;
    EXPECT_EQ(appearance.mainTintColor, pf::UIColor::red());
    EXPECT_EQ(appearance.customBackgroundColor, pf::UIColor::clear());
    EXPECT_DOUBLE_EQ(appearance.animationDuration, 0.5);
    EXPECT_DOUBLE_EQ(appearance.animationSpringDamping, 0.75);
    EXPECT_DOUBLE_EQ(appearance.animationSpringInitialVelocity, 0);
    EXPECT_EQ(appearance.bubbleAppearance, nullptr);
    OVBubbleCellLayoutOption layout;
    EXPECT_EQ(layout.cellLayoutBorderInset, (pf::EdgeInsets{4, 8, 4, 8}));
    EXPECT_EQ(layout.avatarVerticalOffset, 12);
    EXPECT_EQ(layout.minRemainingSpace, 50);
    EXPECT_EQ(layout.avatarPictureSize, (pf::Size{0, 0}));
    // The holder can be asked for before a theme is installed; only its `appearance` is null then.
    EXPECT_EQ(OVAppearanceManager::shared()->appearance, nullptr);
}

// Covers both ways to the system font: no name set, and a name for which there is no face.
TEST_F(ThemeTest, fontsFallBackToTheSystemFaces) {
    OVAppearance appearance;
    EXPECT_EQ(appearance.regularFont(17), pf::UIFont::system(17));
    EXPECT_EQ(appearance.strongFont(17), pf::UIFont::boldSystem(17));
    appearance.customFontName = "NoSuchFace";
    // The two names are independent: setting the regular name leaves the strong font at its own
    // fallback.
    EXPECT_EQ(appearance.strongFont(17), pf::UIFont::boldSystem(17));
    EXPECT_EQ(appearance.regularFont(17), pf::UIFont::system(17));
}

// A whole component gains ".0", so 0 becomes "0.0", while 1.0 / 3.0 needs sixteen digits to read
// back as the same double.
TEST_F(ThemeTest, toStrWritesShortestComponentsWithAFraction) {
    EXPECT_EQ(ov::toStr(pf::UIColor(0.5, 0.25, 0, 1)), "[0.5,0.25,0.0,1.0]");
    EXPECT_EQ(ov::toStr(pf::UIColor(0.1, 1.0 / 3.0, 1, 0.7)), "[0.1,0.3333333333333333,1.0,0.7]");
}

// Pins the geometry and colours of each style, so a changed constant in the default theme shows up
// here with the style it belongs to.
TEST_F(ThemeTest, defaultThemeBuildsTheFourBubbleStyles) {
    const auto main = OVAppearance::defaultMainColor();
    auto theme =
        OVAppearance::defaultAppearance(main, OVAppearance::defaultSecondaryColor(), "Reg", "Strong");
    ASSERT_TRUE(theme->bubbleAppearance);
    const auto& bubbles = *theme->bubbleAppearance;
    // One row holds what differs between the styles; values that they share are checked directly
    // in the loop.
    struct Case {
        std::shared_ptr<OVBubbleAppearanceOption> style;
        pf::UIColor text;
        pf::UIColor tint;
        pf::Size avatar;
        double offset;
        pf::EdgeInsets bubbleInset;
        pf::EdgeInsets textInset;
    };
    const auto secondary = OVAppearance::defaultSecondaryColor();
    // Insets are written top, left, bottom, right. Only the incoming bubble that ends a run has an
    // avatar, 36 wide; the followed one has none and a left inset of the same 36 instead. The text
    // margin is 12 on the left for incoming bubbles and on the right for outgoing ones, the side
    // of the tail, and 8 elsewhere.
    const Case cases[] = {
        {bubbles.incomingBubbleAppearance,
         pf::UIColor::black(),
         secondary,
         {36, 40},
         20,
         {0, 0, 0, 0},
         {8, 12, 8, 8}},
        {bubbles.incomingBubbleAppearanceFollowed,
         pf::UIColor::black(),
         secondary,
         {0, 0},
         0,
         {0, 36, 0, 0},
         {8, 12, 8, 8}},
        {bubbles.outgoingBubbleAppearance,
         pf::UIColor::white(),
         main,
         {0, 0},
         12,
         {0, 0, 0, 0},
         {8, 8, 8, 12}},
        {bubbles.outgoingBubbleAppearanceFollowed,
         pf::UIColor::white(),
         main,
         {0, 0},
         0,
         {0, 0, 0, 0},
         {8, 8, 8, 12}},
    };
    for (const auto& c : cases) {
        // The assertions end the test before a missing style or layout would be dereferenced
        // below.
        ASSERT_TRUE(c.style);
        ASSERT_TRUE(c.style->cellLayoutOption);
        EXPECT_EQ(c.style->textColor, c.text);
        // The strong text colour stays black in the outgoing styles too, although their normal
        // text is white.
        EXPECT_EQ(c.style->strongTextColor, pf::UIColor::black());
        EXPECT_EQ(c.style->backgroundColor, c.tint);
        EXPECT_EQ(c.style->cellLayoutOption->avatarPictureSize, c.avatar);
        EXPECT_EQ(c.style->cellLayoutOption->avatarVerticalOffset, c.offset);
        EXPECT_EQ(c.style->cellLayoutOption->bubbleImageBorderInset, c.bubbleInset);
        EXPECT_EQ(c.style->cellLayoutOption->textContentBorderInset, c.textInset);
        EXPECT_EQ(c.style->cellLayoutOption->cellLayoutBorderInset, (pf::EdgeInsets{4, 8, 4, 8}));
    }
    EXPECT_EQ(theme->mainTintColor, main);
    EXPECT_EQ(theme->endBotButtonColor, main);
    EXPECT_EQ(theme->endBotButtonTextColor, pf::UIColor::white());
    // The date colour is a fixed grey that does not follow the main colour, unlike the button
    // colour above.
    EXPECT_EQ(theme->customSectionDateColor, pf::UIColor(0.43, 0.43, 0.45, 1));
    EXPECT_EQ(theme->customFontName, "Reg");
    EXPECT_EQ(theme->customStrongFontName, "Strong");
    EXPECT_TRUE(theme->inputAppearance);
}

// With a main colour of (0.2, 0.4, 0.6, 1) the incoming tint has to be (0.2, 0.4, 0.6, 0.5). Font
// names that are not passed stay unset, so the system fonts apply.
TEST_F(ThemeTest, withoutSecondaryColourIncomingBubblesUseHalfAlphaMainColour) {
    const pf::UIColor main(0.2, 0.4, 0.6, 1);
    auto theme = OVAppearance::defaultAppearance(main, std::nullopt);
    EXPECT_EQ(theme->bubbleAppearance->incomingBubbleAppearance->backgroundColor,
              main.withAlphaComponent(0.5));
    EXPECT_FALSE(theme->customFontName);
    EXPECT_FALSE(theme->customStrongFontName);
}

// This also guards the two colour texts in `OVAppearance`: `changeColor()` says nothing when a
// code does not occur, so an animation file whose colours no longer match them would keep its old
// colours and be noticed only here.
TEST_F(ThemeTest, defaultTypingAnimationIsRecolouredToTheMainColour) {
    const pf::UIColor main(0.5, 0.25, 0, 1);
    auto theme = OVAppearance::defaultAppearance(main, std::nullopt);
    auto animation = theme->bubbleAppearance->typingAnimation;
    ASSERT_TRUE(animation);
    ASSERT_TRUE(animation->animationJSON);
    EXPECT_EQ(animation->size, (pf::Size{44, 20}));
    std::vector<pf::Value> fills;
    collectFills(pf::Value(*animation->animationJSON), fills);
    // The count comes first, because the checks below index the vector.
    ASSERT_EQ(fills.size(), 3u);
    // Two of the fills take the main colour as it is. The middle one has the same red, green and
    // blue but an alpha of 0.7, so the two source colours remain distinguishable after
    // recolouring.
    const pf::Value first(pf::Array{0.5, 0.25, 0.0, 1.0});
    const pf::Value second(pf::Array{0.5, 0.25, 0.0, 0.7});
    EXPECT_EQ(fills[0], first);
    EXPECT_EQ(fills[1], second);
    EXPECT_EQ(fills[2], first);
}

// The same colour appears once inside an object and once inside an array, to show that replacement
// does not depend on where it stands in the document.
TEST_F(ThemeTest, changeColorReplacesEveryOccurrenceAndIgnoresAnAbsentCode) {
    auto path = pf::Sandbox::current()->documents() / "anim.json";
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(path) << R"({"a":{"k":[0.1,0.2,0.3,1]},"b":[{"k":[0.1,0.2,0.3,1]}]})";
    auto animation = OVTypingAnimation::initWithJsonPath(path.string(), {10, 5});
    // No part of the document matches this code, so the text that is read back equals the text
    // that was written.
    animation->changeColor("[0.9,0.9,0.9,1]", pf::UIColor::black());
    EXPECT_EQ(*pf::writeJson(pf::Value(*animation->animationJSON)),
              R"({"a":{"k":[0.1,0.2,0.3,1]},"b":[{"k":[0.1,0.2,0.3,1]}]})");
    // The inserted text is "[0.0,0.0,1.0,1.0]", but it is parsed and written again before the
    // comparison, and the writer prints whole numbers without a fraction: hence "[0,0,1,1]".
    animation->changeColor("[0.1,0.2,0.3,1]", pf::UIColor(0, 0, 1, 1));
    EXPECT_EQ(*pf::writeJson(pf::Value(*animation->animationJSON)),
              R"({"a":{"k":[0,0,1,1]},"b":[{"k":[0,0,1,1]}]})");
    EXPECT_EQ(animation->size, (pf::Size{10, 5}));
}

// A host's animation file that cannot be played gives no animation and one error line naming the
// file and why; a recolouring that would break the document leaves it as it was. Recolouring an
// empty animation is a programming error.
TEST_F(ThemeTest, anAnimationThatCannotBeReadOrRecolouredIsSaidOnOneLine) {
    const auto folder = pf::Sandbox::current()->documents();
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "text.json") << "not JSON";
    std::ofstream(folder / "array.json") << "[1, 2]";
    struct Case {
        std::string path;
        std::string said;
    };
    // The three rows fail at different steps: reading, parsing, and the check for an object. The
    // array is valid JSON, so its line carries no parser message after "is not a JSON object",
    // while the line for the text file goes on with a colon and the reason.
    const std::vector<Case> cases{
        {"/nonexistent/anim.json", "/nonexistent/anim.json: No such file or directory"},
        {(folder / "text.json").string(), (folder / "text.json").string() + " is not a JSON object: "},
        {(folder / "array.json").string(), (folder / "array.json").string() + " is not a JSON object"},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that each case counts only its own lines.
        pf::test::TraceCapture traces;
        EXPECT_EQ(OVTypingAnimation::initWithJsonPath(c.path, {1, 1}), nullptr) << c.path;
        ASSERT_EQ(traces.lines().size(), 1u) << c.path;
        EXPECT_NE(traces.lines()[0].find(c.said), std::string::npos) << traces.lines()[0];
    }

    std::ofstream(folder / "anim.json") << R"({"k":[0.1,0.2,0.3,1]})";
    auto animation = OVTypingAnimation::initWithJsonPath((folder / "anim.json").string(), {10, 5});
    ASSERT_NE(animation, nullptr);
    // The capture starts after the file has loaded, so the single line counted below comes from
    // the recolouring.
    pf::test::TraceCapture traces;
    // Replacing the key gives {[0.0,0.0,0.0,1.0]:[0.1,0.2,0.3,1]}. An array cannot be a key in
    // JSON, so parsing fails and the stored object is left untouched.
    animation->changeColor("\"k\"", pf::UIColor::black());
    EXPECT_EQ(*pf::writeJson(pf::Value(*animation->animationJSON)), R"({"k":[0.1,0.2,0.3,1]})");
    EXPECT_EQ(traces.lines().size(), 1u);

    // A default-constructed animation has no document, which ends in `pf::fatal`; the test sees
    // that as a `pf::ProgrammingError`.
    OVTypingAnimation empty;
    EXPECT_THROW(empty.changeColor("[1]", pf::UIColor::red()), pf::ProgrammingError);
}

// Only the last path component carries the extension: a dot in a folder name is not one.
TEST_F(ThemeTest, theFileNameLosesOnlyTheExtensionOfItsLastComponent) {
    const auto folder = pf::Sandbox::current()->documents();
    std::filesystem::create_directories(folder);
    auto bundle = pf::Bundle::inMemory("Host", "com.example.host");
    // Each file holds its own resource name, so the loaded content tells which file was picked.
    // "anims" is there as a decoy: it would be found if the name were cut at the dot in the folder
    // "anims.v2".
    for (const char* name : {"anims", "loading", "loading.v2"}) {
        const auto path = folder / (std::string(name) + ".json");
        std::ofstream(path) << R"({"name":")" << name << R"("})";
        bundle->addResourceFile(name, "json", path);
    }
    // `initWithJsonFileName()` searches the main bundle, so the bundle has to be installed before
    // the first lookup.
    pf::Bundle::setMain(bundle);
    struct Case {
        const char* asked;
        const char* found;
    };
    // Only one extension is removed: "loading.v2.json" becomes "loading.v2", not "loading". A
    // resource with a dot in its name therefore has to be asked for with its ".json".
    const Case cases[] = {
        {"loading", "loading"}, {"loading.json", "loading"}, {"loading.v2.json", "loading.v2"}};
    for (const auto& c : cases) {
        auto animation = OVTypingAnimation::initWithJsonFileName(c.asked, {1, 1});
        EXPECT_EQ(animation->animationJSON->at("name"), pf::Value(c.found)) << c.asked;
    }
    // "anims.v2/loading" names no resource of the bundle; it is never read as "anims".
    EXPECT_EQ(OVTypingAnimation::initWithJsonFileName("anims.v2/loading", {1, 1}), nullptr);
}

namespace {

// The ten images of the default theme, by the field that holds each.
struct ThemeImage {
    // The resource name, which is also the name the loaded image must report.
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing. Those that go
    // through a bubble style or the input option need a theme in which these are set.
    std::optional<pf::UIImage> (*field)(const OVAppearance&);
};

// Both bundle tests below go through this table, so an image added to the default theme needs a
// row here to be covered by them.
const ThemeImage kThemeImages[] = {
    {"default_background", [](const OVAppearance& a) { return a.customBackgroundImage; }},
    {"default_incomingBubble",
     [](const OVAppearance& a) { return a.bubbleAppearance->incomingBubbleAppearance->bubbleImage; }},
    {"default_incomingBubbleNoTail",
     [](const OVAppearance& a) { return a.bubbleAppearance->incomingBubbleAppearanceFollowed->bubbleImage; }},
    {"default_outgoingBubble",
     [](const OVAppearance& a) { return a.bubbleAppearance->outgoingBubbleAppearance->bubbleImage; }},
    {"default_outgoingBubbleNoTail",
     [](const OVAppearance& a) { return a.bubbleAppearance->outgoingBubbleAppearanceFollowed->bubbleImage; }},
    {"default_inputTextContainer",
     [](const OVAppearance& a) { return a.inputAppearance->inputTextContainer; }},
    {"default_negativeSendIcon", [](const OVAppearance& a) { return a.inputAppearance->negativeSendIcon; }},
    {"default_positiveSendIcon", [](const OVAppearance& a) { return a.inputAppearance->positiveSendIcon; }},
    {"default_searchIcon", [](const OVAppearance& a) { return a.inputAppearance->searchIcon; }},
    {"default_sendIcon", [](const OVAppearance& a) { return a.inputAppearance->sendIcon; }},
};

// The match is case-sensitive and fits exactly the four bubble rows of the table.
bool isBubble(std::string_view name) {
    return name.find("Bubble") != std::string_view::npos;
}

}  // namespace

// Building the theme once per scale shows that the image variant follows the screen and that
// neither variant is absent from the bundle.
TEST_F(ThemeTest, defaultThemeFromTheShippedBundleHoldsItsTenImagesAtBothScales) {
    for (double screenScale : {2.0, 3.0}) {
        // Each pass starts from a reset context, and the scale is set before the theme is built,
        // since the images are expected at the scale of the screen.
        pf::ServiceContext::current().reset();
        pf::PlatformInfo::current().scale = screenScale;
        auto theme = OVAppearance::defaultAppearance(OVAppearance::defaultMainColor(),
                                                     OVAppearance::defaultSecondaryColor());
        for (const auto& image : kThemeImages) {
            SCOPED_TRACE(std::string(image.name) + " @" + std::to_string(static_cast<int>(screenScale)) +
                         "x");
            const auto held = image.field(*theme);
            // Has to be an assertion: the lines below dereference the optional.
            ASSERT_TRUE(held.has_value());
            EXPECT_FALSE(held->isEmpty());
            EXPECT_EQ(held->name(), image.name);
            // The name is the same for both variants, so it is the scale that shows the right one
            // was loaded.
            EXPECT_EQ(held->scale(), screenScale);
            const std::string_view name = image.name;
            if (isBubble(name) || name == "default_inputTextContainer") {
                // Stretches to any bubble or bar, leaving a middle to stretch.
                ASSERT_TRUE(held->capInsets().has_value());
                EXPECT_LT(held->capInsets()->left + held->capInsets()->right, held->size().width);
                EXPECT_LT(held->capInsets()->top + held->capInsets()->bottom, held->size().height);
            }
            // Bubbles and icons are templates, drawn in a tint colour; the background and the text
            // container keep the colours of their files. Comparing with the flag checks both
            // directions, so an image that is wrongly a template fails too.
            const bool tinted = name != "default_background" && name != "default_inputTextContainer";
            EXPECT_EQ(held->renderingMode() == pf::UIImageRenderingMode::alwaysTemplate, tinted);
        }
        // The tail takes the wider cap: left for incoming bubbles, right for outgoing ones.
        const auto incoming = theme->bubbleAppearance->incomingBubbleAppearance->bubbleImage->capInsets();
        const auto outgoing = theme->bubbleAppearance->outgoingBubbleAppearance->bubbleImage->capInsets();
        EXPECT_GT(incoming->left, incoming->right);
        EXPECT_GT(outgoing->right, outgoing->left);
    }
}

// Each case works on a fresh copy of the shipped bundle with one resource taken out. Five removals
// must stop the build with an error that names the resource; the other two must only leave a field
// empty.
TEST_F(ThemeTest, defaultThemeWithoutABubbleImageOrTheTypingAnimationIsAPackagingError) {
    const auto shipped = pf::Bundle::resourcesRoot() / ov::kMerrowBundleName;
    ASSERT_TRUE(std::filesystem::is_directory(shipped)) << shipped;
    struct Case {
        std::string removed;  // a file name prefix under images/, or the animation
        bool fatal;
    };
    // The trailing "@" ends the image name: "default_incomingBubble@" matches the files of every
    // scale, but not those of "default_incomingBubbleNoTail". The animation has no scale variants
    // and is given by its full file name.
    const Case cases[] = {
        {"images/default_incomingBubble@", true},   {"images/default_incomingBubbleNoTail@", true},
        {"images/default_outgoingBubble@", true},   {"images/default_outgoingBubbleNoTail@", true},
        {"animations/loadingAnimation.json", true}, {"images/default_sendIcon@", false},
        {"images/default_background@", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removed);
        pf::ServiceContext::current().reset();
        const auto copy = pf::Sandbox::current()->caches() / "packaged" / ov::kMerrowBundleName;
        // Clears the copy of the previous case, so that what was removed there is back and only
        // one resource is absent at a time.
        std::filesystem::remove_all(copy.parent_path());
        std::filesystem::create_directories(copy);
        for (const char* folder : {"images", "animations"}) {
            std::filesystem::copy(shipped / folder, copy / folder, std::filesystem::copy_options::recursive);
        }
        const auto folder = copy / std::filesystem::path(c.removed).parent_path();
        const std::string prefix = std::filesystem::path(c.removed).filename().string();
        int removed = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            // `rfind` with position 0 can match only at the start of the name, which makes it a
            // prefix test.
            if (entry.path().filename().string().rfind(prefix, 0) == 0) {
                removed += std::filesystem::remove(entry.path()) ? 1 : 0;
            }
        }
        // A prefix that matches no file, for instance after a resource was renamed, is reported
        // here instead of as a puzzling result of the theme build.
        ASSERT_GT(removed, 0);
        // Registered under the framework's bundle name, so that the default theme takes its
        // resources from the reduced copy. It must come after the reset at the top of the loop and
        // before the build.
        pf::Bundle::registerBundle(
            pf::Bundle::fromDirectory(ov::kMerrowBundleName, "org.example.test", copy));

        if (c.fatal) {
            // `stem` drops ".json" from the animation's name; the image prefixes have no dot and
            // stay whole.
            const std::string missing = std::filesystem::path(c.removed).stem().string();
            try {
                OVAppearance::defaultAppearance(OVAppearance::defaultMainColor(), std::nullopt);
                // Reached only when nothing was thrown.
                ADD_FAILURE() << "the theme was built without " << missing;
            } catch (const pf::ProgrammingError& e) {
                // The name is searched without its "@". For the animation `find` gives `npos`, so
                // `substr` keeps the whole name.
                EXPECT_NE(std::string(e.what()).find(missing.substr(0, missing.find('@'))), std::string::npos)
                    << e.what();
            }
        } else {
            auto theme = OVAppearance::defaultAppearance(OVAppearance::defaultMainColor(), std::nullopt);
            // Cuts the trailing "@", turning "default_sendIcon@" into the name used in the table.
            const std::string name = prefix.substr(0, prefix.size() - 1);
            for (const auto& image : kThemeImages) {
                // Exactly the removed image may be absent: its row expects no value, and the other
                // nine expect one, so one missing file must not cost the theme another image.
                EXPECT_EQ(image.field(*theme).has_value(), name != image.name) << image.name;
            }
        }
    }
}
