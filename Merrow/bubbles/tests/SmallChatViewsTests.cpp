/*
 * Checks four small views used in chat bubbles: a text view that reacts to touches on links, a web
 * view with a mask, a separator and a tinted button. The last two take their colours from a shared
 * appearance manager when they come out of an interface file, so the tests set the manager first
 * and then instantiate a nib. A view made directly in code serves as the contrast. The text and
 * web views need no nib and are tested through hit testing and layout.
 */
#include <gtest/gtest.h>

#include "Merrow/bubbles/OVLinkResponsiveTextView.hpp"
#include "Merrow/bubbles/OVSeparatorView.hpp"
#include "Merrow/bubbles/OVTintedButton.hpp"
#include "Merrow/bubbles/OVWebView.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/core/CALayer.hpp"
#include "platform/ui/lists/UINib.hpp"

namespace {

class SmallChatViewsTest : public pf::test::VirtualClockTest {};

// The views of an interface file holding one view made by `make`, as they come out of it.
template <class T>
std::shared_ptr<T> loadedFromNib(std::function<std::shared_ptr<T>()> make) {
    // Sending the view through a nib runs the loading step that a view made in code does not get,
    // and that step is where the colours are applied. The factory owns no view itself: it makes
    // one when the nib is instantiated.
    pf::UINib nib("Test", [make](const std::shared_ptr<pf::UIResponder>&) {
        return std::vector<std::shared_ptr<pf::UIView>>{make()};
    });
    return std::dynamic_pointer_cast<T>(nib.instantiate().at(0));
}

// A text view whose first line is a link and whose second line is plain text.
std::shared_ptr<OVLinkResponsiveTextView> linkOverPlain(const pf::EdgeInsets& inset) {
    auto view = pf::UIView::make<OVLinkResponsiveTextView>(pf::Rect{0, 0, 200, 120});
    view->setTextContainerInset(inset);
    // With no padding the text starts exactly at the container inset, so the test points can be
    // worked out from the inset and the line height.
    view->setLineFragmentPadding(0);
    pf::TextAttributes base;
    base.font = pf::UIFont::system(12);
    pf::AttributedString text("visit us\nplain text", base);
    pf::TextAttributes link;
    link.link = "https://example.com";
    // The eight characters of "visit us" carry the link. The line break at index 8 and the second
    // line stay outside it.
    text.addAttributes(link, pf::Range{0, 8});
    view->setAttributedText(text);
    return view;
}

TEST_F(SmallChatViewsTest, linkTextViewIsReadOnlyAndDoesNotScroll) {
    auto view = pf::UIView::make<OVLinkResponsiveTextView>();
    EXPECT_FALSE(view->delaysContentTouches);
    EXPECT_FALSE(view->isScrollEnabled());
    EXPECT_FALSE(view->isEditable());
    EXPECT_TRUE(view->isUserInteractionEnabled());
    EXPECT_TRUE(view->isSelectable());
}

TEST_F(SmallChatViewsTest, linkTextViewTakesATouchOnlyOnALinkAfterTakingOffTheContainerInset) {
    // The same font and size as in the sample text, so that half a line and one and a half lines
    // fall in the middle of its first and second lines.
    const pf::CGFloat line = pf::UIFont::system(12).lineHeight();
    struct Case {
        const char* what;
        pf::EdgeInsets inset;
        pf::Point point;
        bool taken;
    };
    const pf::EdgeInsets none{0, 0, 0, 0};
    const pf::EdgeInsets eight{8, 8, 8, 8};
    // With a top inset of one line, a point in the second line of the view is in the first
    // line of the text container.
    const pf::EdgeInsets oneLine{line, 8, 0, 0};
    // Subtracting the inset decides the outcome. With a top inset of one line, a point at 1.5
    // lines lies 0.5 lines into the text and hits the link. With no inset the same height is on
    // the plain line.
    for (const Case& c : {
             Case{"on the link", none, {5, line / 2}, true},
             Case{"on the plain line", none, {5, line * 1.5}, false},
             Case{"link under an inset of 8", eight, {8 + 5, 8 + line / 2}, true},
             Case{"plain under an inset of 8", eight, {8 + 5, 8 + line * 1.5}, false},
             Case{"second view line is the first text line", oneLine, {8 + 5, line * 1.5}, true},
         }) {
        auto view = linkOverPlain(c.inset);
        auto hit = view->hitTest(c.point);
        if (c.taken) {
            EXPECT_EQ(hit, view) << c.what;
        } else {
            // A null result means the text view does not claim the touch, which leaves it to
            // whatever lies behind.
            EXPECT_EQ(hit, nullptr) << c.what;
        }
    }

    // Without text there is no link under the point, so the touch is refused here as well.
    auto empty = pf::UIView::make<OVLinkResponsiveTextView>(pf::Rect{0, 0, 200, 120});
    EXPECT_EQ(empty->hitTest({5, 5}), nullptr);
}

TEST_F(SmallChatViewsTest, webViewMaskFollowsItsBoundsAndTheViewClips) {
    auto view = pf::UIView::make<OVWebView>(pf::Rect{0, 0, 100, 50});
    auto mask = std::make_shared<pf::CALayer>();
    mask->setFrame(pf::Rect{0, 0, 10, 10});
    view->layer()->setMask(mask);
    view->setFrame(pf::Rect{10, 10, 240, 160});
    view->layoutSubviews();
    // The mask takes the bounds and not the frame: its origin stays at zero although the view sits
    // at (10, 10).
    EXPECT_EQ(view->layer()->mask()->frame(), (pf::Rect{0, 0, 240, 160}));
    EXPECT_TRUE(view->clipsToBounds());

    auto unmasked = pf::UIView::make<OVWebView>(pf::Rect{0, 0, 100, 50});
    // Layout has to cope with a missing mask and must not create one.
    unmasked->layoutSubviews();
    EXPECT_EQ(unmasked->layer()->mask(), nullptr);
    EXPECT_TRUE(unmasked->clipsToBounds());
}

TEST_F(SmallChatViewsTest, separatorTakesItsColourFromTheDarkSettingWhenLoaded) {
    auto appearance = NKUIDefaultAppearanceManager::shared();
    // The setting is switched between the two loads, so each separator keeps the colour that was
    // right at its own loading: opacity 0.8 when dark and 0.15 when light.
    appearance->setDarkTheme(true);
    auto dark = loadedFromNib<OVSeparatorView>([] { return pf::UIView::make<OVSeparatorView>(); });
    appearance->setDarkTheme(false);
    auto light = loadedFromNib<OVSeparatorView>([] { return pf::UIView::make<OVSeparatorView>(); });
    EXPECT_EQ(dark->backgroundColor(), pf::UIColor::black().withAlphaComponent(0.8));
    EXPECT_EQ(light->backgroundColor(), pf::UIColor::black().withAlphaComponent(0.15));

    // A later switch reaches neither; a separator made in code keeps the default background.
    appearance->setDarkTheme(true);
    EXPECT_EQ(light->backgroundColor(), pf::UIColor::black().withAlphaComponent(0.15));
    EXPECT_EQ(pf::UIView::make<OVSeparatorView>()->backgroundColor(), std::nullopt);
}

TEST_F(SmallChatViewsTest, tintedButtonFromAnInterfaceFileTakesTheMainColour) {
    const auto green = pf::UIColor::green();
    NKUIDefaultAppearanceManager::shared()->setMainColor(green);
    auto loaded = loadedFromNib<OVTintedButton>([] { return pf::UIView::make<OVTintedButton>(); });
    EXPECT_EQ(loaded->imageView()->ownTintColor(), green);

    auto inCode = pf::UIView::make<OVTintedButton>(pf::Rect{0, 0, 20, 20});
    // No interface file, no tint: the button made in code has none of its own although the main
    // colour is already set.
    EXPECT_EQ(inCode->imageView()->ownTintColor(), std::nullopt);

    // A later change of the main colour does not reach the loaded button.
    NKUIDefaultAppearanceManager::shared()->setMainColor(pf::UIColor::red());
    EXPECT_EQ(loaded->imageView()->ownTintColor(), green);
}

}  // namespace
