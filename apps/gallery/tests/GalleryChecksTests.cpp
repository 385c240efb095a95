// The gallery's checks and comparison on small hand-made screens: each fault they exist to
// catch is caught, and a sound screen passes.
#include <gtest/gtest.h>

#include <algorithm>

#include "apps/gallery/GalleryChecks.hpp"
#include "apps/gallery/GalleryPicture.hpp"
#include "platform/gfx/TextMetrics.hpp"
#include "platform/render/PangoTextMetrics.hpp"
#include "platform/render/ViewRenderer.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/UIScrollView.hpp"
#include "platform/ui/core/UITextField.hpp"

namespace gallery {
namespace {

// Each test hangs views on a white 200 by 120 root; faults() then lays that tree out, draws it and
// gives both the tree and the picture to checkScreen, so positions and pixels are judged from the
// same state. checksOf() cuts the messages down to check names, for the test that cares which
// check fired and not how it words its finding. The comparison test goes round checkScreen and
// sets drawings of the root against an earlier one. The fixture is built anew for each test, so no
// views carry over.
class GalleryChecksTest : public pf::test::VirtualClockTest {
protected:
    GalleryChecksTest() {
        // Installed before a test body makes its first label, so text is measured through Pango
        // from the start. The root already exists here, as member initialisers run before this
        // body.
        pf::TextMetrics::install(std::make_shared<pf::PangoTextMetrics>());
        root->setBackgroundColor(pf::UIColor::white());
    }

    // The root keeps the label alive, so callers may ignore the result. The tests pass 0 lines for
    // text that may wrap.
    std::shared_ptr<pf::UILabel> label(const std::string& text, pf::Rect frame, int lines = 1) {
        auto made = pf::UIView::make<pf::UILabel>(frame);
        made->setText(text);
        made->setFont(pf::UIFont::system(15));
        made->setNumberOfLines(lines);
        root->addSubview(made);
        return made;
    }

    std::vector<std::string> faults(const CheckOptions& options = {}) {
        // Layout comes first so that the frames checkScreen reads are settled.
        root->layoutIfNeeded();
        auto picture = pf::ViewRenderer::image(*root, kPictureScale, true);
        EXPECT_TRUE(picture);
        return checkScreen({{root, {0, 0}, root->bounds().size}}, *picture, options);
    }

    static std::vector<std::string> checksOf(const std::vector<std::string>& found) {
        std::vector<std::string> names;
        for (const auto& fault : found) {
            // The name is what stands before the first colon; a message without one is kept whole,
            // since find then gives npos.
            names.push_back(fault.substr(0, fault.find(':')));
        }
        return names;
    }

    std::shared_ptr<pf::UIView> root = pf::UIView::make(pf::Rect{0, 0, 200, 120});
};

TEST_F(GalleryChecksTest, aSoundScreenHasNoFault) {
    label("Hello, world", {10, 10, 180, 24});
    label("Two short lines of text here", {10, 40, 120, 44}, 0);
    auto field = pf::UIView::make<pf::UITextField>(pf::Rect{10, 90, 180, 24});
    field->setPlaceholder("Your name");
    root->addSubview(field);
    EXPECT_EQ(faults(), std::vector<std::string>{});
}

TEST_F(GalleryChecksTest, eachFaultIsFoundByItsCheck) {
    // Captures nothing, so the root is handed in as an argument.
    auto placeholder = [](pf::UIView& root, const std::string& text, pf::CGFloat width) {
        auto field = pf::UIView::make<pf::UITextField>(pf::Rect{10, 10, width, 30});
        field->setPlaceholder(text);
        root.addSubview(field);
    };
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"textFits",
         [&] {
             label("A sentence far too long for one line", {10, 10, 100, 24});
         }},
        {"textFits",
         [&] {
             // Free to wrap, but 20 points of height hold only one line.
             label("Three lines of text in a label of one line's height", {10, 10, 120, 20}, 0);
         }},
        {"textFits", [&] { placeholder(*root, "Your name, please", 50); }},
        {"wordsFit",
         [&] {
             // The box is tall enough; the single word is wider than its 20 points and has no
             // place to break.
             label("Hello", {10, 10, 20, 100}, 0);
         }},
        {"textStandsOut",
         [&] {
             label("Ada", {10, 10, 100, 24})->setTextColor(pf::UIColor::withWhite(0.97));
         }},
        {"insideWindow",
         [&] {
             // Reaches x = 150 + 100 = 250, 50 past the root's right edge.
             root->addSubview(pf::UIView::make(pf::Rect{150, 10, 100, 20}));
         }},
    };
    for (const auto& [check, build] : cases) {
        // Walks a copy, because removing a child changes the root's own list.
        for (const auto& child : std::vector(root->subviews())) {
            child->removeFromSuperview();
        }
        build();
        const auto found = checksOf(faults());
        // Other checks may fire on the same screen too; only the expected one has to be among
        // them.
        EXPECT_NE(std::find(found.begin(), found.end(), check), found.end()) << check;
    }
}

TEST_F(GalleryChecksTest, clippedOrScrolledContentIsNotOutsideTheWindow) {
    auto scroll = pf::UIView::make<pf::UIScrollView>(pf::Rect{0, 0, 200, 120});
    // Ends at y = 400, far below the window's 120, but can be scrolled to.
    scroll->addSubview(pf::UIView::make(pf::Rect{0, 100, 200, 300}));
    root->addSubview(scroll);
    auto clip = pf::UIView::make(pf::Rect{0, 0, 100, 50});
    clip->setClipsToBounds(true);
    // Runs to x = 450, but the parent cuts it off at 100.
    clip->addSubview(pf::UIView::make(pf::Rect{50, 0, 400, 20}));
    root->addSubview(clip);
    EXPECT_EQ(faults(), std::vector<std::string>{});
}

TEST_F(GalleryChecksTest, aTextNamedAsTruncatedMayBeCutShort) {
    label("A sentence far too long for one line", {10, 10, 100, 24});
    EXPECT_EQ(faults({.mayTruncate = {"A sentence far too long for one line"}}), std::vector<std::string>{});
}

TEST_F(GalleryChecksTest, comparisonCatchesAMovedViewAndAWrongColourButNotAnEqualPicture) {
    auto box = pf::UIView::make(pf::Rect{20, 20, 40, 40});
    box->setBackgroundColor(pf::UIColor::blue());
    root->addSubview(box);
    auto reference = pf::ViewRenderer::image(*root, kPictureScale, true);
    EXPECT_TRUE(compare(*pf::ViewRenderer::image(*root, kPictureScale, true), *reference).matches());

    box->setFrame({26, 20, 40, 40});
    EXPECT_FALSE(compare(*pf::ViewRenderer::image(*root, kPictureScale, true), *reference).matches());

    // Put back first, so that the colour is the only difference left to count.
    box->setFrame({20, 20, 40, 40});
    box->setBackgroundColor(pf::UIColor::red());
    const auto recoloured = compare(*pf::ViewRenderer::image(*root, kPictureScale, true), *reference);
    EXPECT_FALSE(recoloured.matches());
    // 40 by 40 points at two pixels a point, so this number depends on kPictureScale.
    EXPECT_EQ(recoloured.differing, 80 * 80);
}

}  // namespace
}  // namespace gallery
