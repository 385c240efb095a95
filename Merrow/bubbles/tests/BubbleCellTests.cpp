/*
 * Checks the bubble cell from the outside: each test configures a cell for a message and reads
 * back its outlets, frames, rendered pixels or the calls its delegate received. The fixture
 * installs a fresh theme, loads the cell from the framework's nib and offers a short setup() that
 * also forces a layout. Many tests configure the same cell several times on purpose, because a
 * table reuses cells and nothing of the earlier message may remain. Styles are shared objects, so
 * a test changes one in place before it configures the cell.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Merrow/bubbles/OVBubbleResources.hpp"
#include "Merrow/bubbles/OVStandardBubbleCell.hpp"
#include "Merrow/photo/OVImageViewerController.hpp"
#include "Merrow/theme/MerrowBundle.hpp"
#include "Merrow/theme/OVAppearance.hpp"
#include "Merrow/theme/OVAppearanceManager.hpp"
#include "platform/gfx/Bitmap.hpp"
#include "platform/gfx/TextMetrics.hpp"
#include "platform/render/ViewRenderer.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/testkit/ui/PixelChecks.hpp"
#include "platform/testkit/ui/TouchDriver.hpp"
#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/core/UIWindow.hpp"
#include "platform/ui/lists/UINib.hpp"

namespace {

// Records what the cell reports, in order of arrival, so that a test can check both the values and
// the number of calls. Link interactions are accepted but not recorded.
struct CellTaps : OVChatCellDelegate {
    std::vector<std::string> failed;
    std::vector<std::pair<std::string, std::shared_ptr<pf::UIView>>> notes;
    std::vector<std::string> buttons;
    void failedIconPressed(const std::string& messageId) override { failed.push_back(messageId); }
    void gprdPressed(const std::string& text, const std::shared_ptr<pf::UIView>& from) override {
        notes.emplace_back(text, from);
    }
    void chatCellTextViewWillInteractWithURL() override {}
    void chatButtonPressed(const std::string& messageId) override { buttons.push_back(messageId); }
};

// A delegate that is also a screen, as the bubble list is.
class ListScreen : public pf::UIViewController, public CellTaps {};

// A picture of the given size in pixels. The tests that use it care only about its proportions or
// its identity, never about its content.
pf::UIImage picture(int width, int height) {
    return pf::UIImage(std::make_shared<pf::Bitmap>(width, height));
}

// An option of a list or of a yes/no answer. The title may be missing, which the text tests use to
// see what is shown instead; the image URL decides whether a list counts as one with pictures.
std::shared_ptr<OVSimpleObject> item(std::string id, std::optional<std::string> title,
                                     std::optional<pf::Url> imageUrl = std::nullopt) {
    return std::make_shared<OVSimpleObject>(std::move(id), std::move(title), std::nullopt, std::nullopt,
                                            std::move(imageUrl));
}

// The parse result is dereferenced unchecked, so `text` must be a valid URL.
pf::Url url(const char* text) {
    return *pf::Url::parse(text);
}

// Holds one theme, one recording delegate and one cell for each test. Tests that need an avatar or
// another layout context call the cell's own setup() directly.
class BubbleCellTest : public pf::test::VirtualClockTest {
protected:
    BubbleCellTest() {
        // The theme goes in before the cell is made, so that whatever the cell reads while it
        // wakes from the nib already comes from this theme. The member initialisers below run
        // before this body, so `theme` is set by now.
        OVAppearanceManager::shared()->appearance = theme;
        cell = OVStandardBubbleCell::cellFromXib();
    }

    // Configures the shared cell with no avatar and with the context's second flag off. When
    // `receiver` is null the recording delegate `taps` is used, so this helper cannot configure a
    // cell with a null delegate unless `taps` itself has been reset.
    void setup(const OVMessageContent& content, bool incoming = true, bool strong = false,
               std::optional<std::string> note = std::nullopt, std::string id = "m1",
               std::shared_ptr<OVChatCellDelegate> receiver = nullptr) {
        cell->setup(id, OVBubbleLayoutContext(incoming, false), content, std::nullopt, note, strong,
                    receiver ? receiver : taps);
        // The layout is forced here because no run loop does it for the test; frames can be read
        // as soon as this returns.
        cell->setNeedsLayout();
        cell->layoutIfNeeded();
    }

    // The arranged views of the row from first to last, as raw pointers, so that a test can
    // compare the order with a plain list of outlets.
    std::vector<pf::UIView*> row() const {
        std::vector<pf::UIView*> views;
        for (const auto& view : cell->messageStackView->arrangedSubviews()) {
            views.push_back(view.get());
        }
        return views;
    }

    // Blue and green are chosen to be told apart: the incoming bubble's tint is expected to be the
    // second one, green.
    std::shared_ptr<OVAppearance> theme =
        OVAppearance::defaultAppearance(pf::UIColor::blue(), pf::UIColor::green());
    // The cell holds its delegate weakly, so this member is what keeps the recorder alive during a
    // test.
    std::shared_ptr<CellTaps> taps = std::make_shared<CellTaps>();
    std::shared_ptr<OVStandardBubbleCell> cell;
};

// The cell skips operations on most missing outlets, so a lost nib connection could go unnoticed
// elsewhere. This test names the outlets directly.
TEST_F(BubbleCellTest, nibConnectsEveryOutletTheSetUpUses) {
    EXPECT_TRUE(cell->contentTextView && cell->contentTextContainer && cell->typingContentView &&
                cell->messageContentStackView && cell->messageStackView && cell->spaceView &&
                cell->bubbleImageView && cell->bubbleOverlayImageView && cell->failedButton &&
                cell->avatarImageView && cell->messageContainerView && cell->contentImageView &&
                cell->gprdPlaceholder && cell->gprdButton && cell->minSpaceWidth &&
                cell->cellLayoutTopConstraint);
    EXPECT_NE(cell->contentWithoutAvatar.lock(), nullptr);
    EXPECT_EQ(cell->contentWebView, nullptr);
    EXPECT_EQ(cell->backgroundColor(), pf::UIColor::clear());
    // The picture opens full screen and reloads after a failure; the avatar does neither.
    ASSERT_EQ(cell->contentImageView->possibleAction.size(), 2U);
    EXPECT_EQ(cell->contentImageView->possibleAction[0].kind(), OVImageViewAction::Kind::openFullScreen);
    EXPECT_EQ(cell->contentImageView->possibleAction[1].kind(),
              OVImageViewAction::Kind::reloadWhenTapInError);
    EXPECT_TRUE(cell->avatarImageView->possibleAction.empty());
}

// Runs the four combinations of side and error on one cell. The error cases come first, so the
// third case meets a cell that has just shown the marker and must take it out again.
TEST_F(BubbleCellTest, rowOrderFollowsTheSideAndTheFailedMarkerOnlyForErrors) {
    struct Case {
        bool incoming;
        bool error;
    };
    for (const Case& c : {Case{false, true}, Case{true, true}, Case{false, false}, Case{true, false}}) {
        SCOPED_TRACE(testing::Message() << "incoming " << c.incoming << " error " << c.error);
        setup(c.error ? OVMessageContent::error("Could not send") : OVMessageContent::text("Hi"), c.incoming);
        auto* space = cell->spaceView.get();
        auto* bubble = cell->messageContainerView.get();
        auto* failed = cell->failedButton.get();
        // The marker follows the bubble on both sides; only the space view changes ends. An
        // incoming error reads bubble, marker, space, and an outgoing one space, bubble, marker.
        std::vector<pf::UIView*> expected;
        if (c.incoming) {
            expected = c.error ? std::vector<pf::UIView*>{bubble, failed, space}
                               : std::vector<pf::UIView*>{bubble, space};
        } else {
            expected = c.error ? std::vector<pf::UIView*>{space, bubble, failed}
                               : std::vector<pf::UIView*>{space, bubble};
        }
        EXPECT_EQ(row(), expected);
        // A reused cell that showed the marker no longer has it in its view tree.
        EXPECT_EQ(cell->failedButton->superview() != nullptr, c.error);
        EXPECT_EQ(cell->failedButton->isHidden(), !c.error);
    }
}

// Changes the shared style and expects the cell to carry the values over. The contexts built
// afterwards with the same flags give the same style object, which is why the changes made through
// `style` reach the cell.
TEST_F(BubbleCellTest, styleGeometryImagesAndTintLandOnTheCell) {
    auto style = OVBubbleLayoutContext(true, true).appearance();
    // The insets are given as top, left, bottom, right. Four different values make sure that a
    // swap of two sides is caught.
    style->cellLayoutOption->cellLayoutBorderInset = pf::EdgeInsets{1, 2, 3, 4};
    style->cellLayoutOption->minRemainingSpace = 0;
    style->bubbleOverImage = picture(2, 2);
    cell->setup("m", OVBubbleLayoutContext(true, true), OVMessageContent::text("Hi"), std::nullopt,
                std::nullopt, false, taps);
    EXPECT_EQ(cell->cellLayoutTopConstraint->constant(), 1);
    EXPECT_EQ(cell->cellLayoutLeftConstraint->constant(), 2);
    EXPECT_EQ(cell->cellLayoutBottomConstraint->constant(), 3);
    EXPECT_EQ(cell->cellLayoutRightConstraint->constant(), 4);
    // These two insets are not set above; they are the defaults of the incoming style.
    EXPECT_EQ(cell->bubbleLeftConstraint->constant(), 36);
    EXPECT_EQ(cell->bubbleRightConstraint->constant(), 0);
    EXPECT_EQ(cell->minSpaceWidth->constant(), 0);
    EXPECT_EQ(cell->bubbleImageView->image(), style->bubbleImage);
    EXPECT_EQ(cell->bubbleOverlayImageView->image(), style->bubbleOverImage);
    EXPECT_EQ(cell->bubbleImageView->ownTintColor(), pf::UIColor::green());

    // A strong message stands without bubble and overlay, with the same margins.
    cell->setup("m", OVBubbleLayoutContext(true, true), OVMessageContent::text("Hi"), std::nullopt,
                std::nullopt, true, taps);
    // The same cell had both images a moment ago, so this also shows that a strong message clears
    // them and does not merely leave them unset.
    EXPECT_FALSE(cell->bubbleImageView->image().has_value());
    EXPECT_FALSE(cell->bubbleOverlayImageView->image().has_value());
    EXPECT_EQ(cell->cellLayoutTopConstraint->constant(), 1);

    // A picture is tinted light grey whatever the style's colour.
    cell->setup("m", OVBubbleLayoutContext(true, true),
                OVMessageContent::image(OVImage::image(picture(4, 3))), std::nullopt, std::nullopt, false,
                taps);
    EXPECT_EQ(cell->bubbleImageView->ownTintColor(), pf::UIColor::lightGray());
}

// Goes through the content kinds that end up as text in the bubble. Formatted kinds such as dates
// and numbers must show the string they carry and not format the raw value again.
TEST_F(BubbleCellTest, eachTextKindShowsItsText) {
    struct Case {
        const char* name;
        OVMessageContent content;
        std::string expected;
    };
    // The secured text has 27 characters but shows eight dots, so its length stays hidden. An
    // untitled yes gives an empty text, whereas an untitled list entry falls back to its id:
    // "Apples" and the entry "b" become "Apples, b".
    const std::vector<Case> cases{
        {"secured", OVMessageContent::text("a very long password indeed", true),
         "\u2219\u2219\u2219\u2219\u2219\u2219\u2219\u2219"},
        {"plain", OVMessageContent::text("Hello"), "Hello"},
        {"date", OVMessageContent::Date{pf::Date(), "12/03/2026"}, "12/03/2026"},
        {"number", OVMessageContent::Number{3.5, "3.5"}, "3.5"},
        {"duration", OVMessageContent::Duration{60, "1 min"}, "1 min"},
        {"distance", OVMessageContent::Distance{1000, "1 km"}, "1 km"},
        {"yes", OVMessageContent::Boolean{true, item("y", "Yes")}, "Yes"},
        {"untitled yes", OVMessageContent::Boolean{true, item("y", std::nullopt)}, ""},
        {"list", OVMessageContent::MultipleObject{{item("a", "Apples"), item("b", std::nullopt)}},
         "Apples, b"},
        {"skip", OVMessageContent::Skip{"Skipped"}, "Skipped"},
        {"error", OVMessageContent::error("Could not send"), "Could not send"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setup(c.content);
        EXPECT_EQ(cell->contentTextView->text(), c.expected);
        // All the cases share one cell, so a count of one also proves that the content of the
        // previous case was replaced and not added to.
        ASSERT_EQ(cell->messageContentStackView->arrangedSubviews().size(), 1U);
        EXPECT_EQ(cell->messageContentStackView->arrangedSubviews()[0], cell->contentTextContainer);
        EXPECT_FALSE(cell->contentTextView->isHidden());
        EXPECT_TRUE(cell->typingContentView->isHidden());
        EXPECT_FALSE(cell->typingWidthConstraint->isActive());
    }
}

// A single option with an image URL is enough to keep the whole list out of the text bubble. The
// earlier text serves as a marker: it would change if the titles were written.
TEST_F(BubbleCellTest, listWithAPictureLeavesTheContentAreaAsItWas) {
    setup(OVMessageContent::text("Before"));
    setup(
        OVMessageContent::MultipleObject{{item("a", "A"), item("b", "B", url("https://example.com/b.png"))}});
    EXPECT_EQ(cell->contentTextView->text(), "Before");
    EXPECT_EQ(cell->messageContentStackView->arrangedSubviews()[0], cell->contentTextContainer);
}

// Compares an outgoing and an incoming message. The side margins mirror each other: outgoing text
// has 8 on the left and 12 on the right, and incoming text has 12 on the left. Only the incoming
// text can be selected.
TEST_F(BubbleCellTest, textTakesTheStyleColoursMarginsAndSelectability) {
    setup(OVMessageContent::text("Hi"), /*incoming*/ false);
    const auto outgoing = OVBubbleLayoutContext(false, false).appearance();
    EXPECT_EQ(cell->contentTextView->textColor(), outgoing->textColor);
    EXPECT_FALSE(cell->contentTextView->isSelectable());
    EXPECT_EQ(cell->leftTextMarginConstraint->constant(), 8);
    EXPECT_EQ(cell->rightTextMarginConstraint->constant(), 12);
    EXPECT_EQ(cell->topTextMarginConstraint->constant(), 8);
    EXPECT_EQ(cell->bottomTextMarginConstraint->constant(), 8);
    EXPECT_EQ(cell->contentTextView->font(), cell->font(false));

    const auto incoming = OVBubbleLayoutContext(true, false).appearance();
    // The colour is set before the set-up, because the cell copies style values at that moment and
    // does not follow later changes.
    incoming->strongTextColor = pf::UIColor::red();
    setup(OVMessageContent::text("Hi"), /*incoming*/ true, /*strong*/ true);
    EXPECT_TRUE(cell->contentTextView->isSelectable());
    EXPECT_EQ(cell->contentTextView->textColor(), pf::UIColor::red());
    EXPECT_EQ(cell->contentTextView->linkTextAttributes.foregroundColor, pf::UIColor::red());
    // Links keep the text colour and are marked only by an underline in that colour at half
    // opacity.
    EXPECT_EQ(cell->contentTextView->linkTextAttributes.underlineColor,
              pf::UIColor::red().withAlphaComponent(0.5));
    EXPECT_EQ(cell->contentTextView->linkTextAttributes.underlineStyle, pf::NSUnderlineStyle::single);
    EXPECT_EQ(cell->contentTextView->font(), cell->font(true));
    EXPECT_EQ(cell->leftTextMarginConstraint->constant(), 12);

    // An error is never strong.
    setup(OVMessageContent::error("Oops"), true, true);
    EXPECT_EQ(cell->contentTextView->font(), cell->font(false));
}

// The first pair of expectations needs a test platform that reports system 11 or later. The
// version is then lowered in place, and only the strong size changes, to the fixed 22.
TEST_F(BubbleCellTest, fontSizeFollowsTheSystemVersion) {
    EXPECT_EQ(cell->sizeForFont(true), pf::UIFont::preferred(pf::UIFont::TextStyle::largeTitle).pointSize());
    EXPECT_EQ(cell->sizeForFont(false), pf::UIFont::preferred(pf::UIFont::TextStyle::body).pointSize());
    pf::PlatformInfo::current().osMajor = 10;
    EXPECT_EQ(cell->sizeForFont(true), 22);
    EXPECT_EQ(cell->sizeForFont(false), pf::UIFont::preferred(pf::UIFont::TextStyle::body).pointSize());
}

TEST_F(BubbleCellTest, typingBubbleIsOneLineHighAndKeepsTheAnimationsAspect) {
    setup(OVMessageContent::Waiting{false});
    const auto size = *theme->bubbleAppearance->typingAnimation->size;
    const auto height =
        pf::TextMetrics::current()->size(OVStandardBubbleCell::kTypingText, cell->font(false)).height;
    // Guards the comparisons below: with a height of zero, both constraints could be zero and
    // still match.
    ASSERT_GT(height, 0);
    EXPECT_TRUE(cell->typingWidthConstraint->isActive());
    EXPECT_TRUE(cell->typingHeightConstraint->isActive());
    EXPECT_DOUBLE_EQ(cell->typingHeightConstraint->constant(), height);
    EXPECT_DOUBLE_EQ(cell->typingWidthConstraint->constant(), size.width * height / size.height);
    EXPECT_TRUE(cell->contentTextView->isHidden());
    EXPECT_FALSE(cell->typingContentView->isHidden());
    ASSERT_NE(cell->typingContentView->animatedView, nullptr);
    EXPECT_TRUE(cell->typingContentView->animatedView->isAnimationPlaying());

    // The next content hides the animation and frees the constraints.
    setup(OVMessageContent::text("Done"));
    EXPECT_TRUE(cell->typingContentView->isHidden());
    EXPECT_FALSE(cell->typingWidthConstraint->isActive());
    EXPECT_FALSE(cell->contentTextView->isHidden());
}

// Follows the picture view's presenter through a still image, a delegate that is no screen, and a
// GIF. `screen` stays alive for the whole test, so an empty weak pointer means that the cell
// cleared it and not that the screen died.
TEST_F(BubbleCellTest, picturesAreMaskedAndOnlyStillImagesOpenFromTheList) {
    auto screen = std::make_shared<ListScreen>();
    setup(OVMessageContent::image(OVImage::image(picture(4, 3))), true, false, std::nullopt, "m", screen);
    EXPECT_EQ(cell->messageContentStackView->arrangedSubviews()[0], cell->contentImageView);
    EXPECT_EQ(cell->contentImageView->fromController.lock(), screen);
    // The mask is an image view with the style's own bubble image, which is how the picture gets
    // the outline of the bubble.
    auto mask = std::dynamic_pointer_cast<pf::UIImageView>(cell->contentImageView->mask());
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->image(), OVBubbleLayoutContext(true, false).appearance()->bubbleImage);
    EXPECT_FALSE(cell->contentTextContainer->superview());

    // A delegate that is no screen leaves the picture without a presenter.
    setup(OVMessageContent::image(OVImage::image(picture(4, 3))));
    EXPECT_EQ(cell->contentImageView->fromController.lock(), nullptr);

    // Sets the presenter again first. The previous step left it empty, so without this line the
    // GIF check would pass even if a GIF never cleared it.
    setup(OVMessageContent::image(OVImage::image(picture(4, 3))), true, false, std::nullopt, "m", screen);
    setup(OVMessageContent::Gif{url("https://example.com/a.gif")}, true, false, std::nullopt, "m", screen);
    EXPECT_EQ(cell->contentImageView->fromController.lock(), nullptr);
    EXPECT_EQ(cell->messageContentStackView->arrangedSubviews()[0], cell->contentImageView);
}

// Runs the whole path from a touch to the presented viewer. The cell therefore sits in the view of
// a controller that is the root of a visible window, and that controller is also the delegate.
TEST_F(BubbleCellTest, aTappedPictureOpensTheFullScreenViewer) {
    auto screen = pf::UIViewController::make<ListScreen>();
    auto window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, 375, 667});
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    screen->view()->addSubview(cell);
    cell->setFrame({0, 0, 375, 200});
    setup(OVMessageContent::image(OVImage::image(picture(4, 3))), true, false, std::nullopt, "m", screen);
    // The picture enters the tree only now, after the cell woke; it still takes taps.
    ASSERT_TRUE(cell->contentImageView->isUserInteractionEnabled());
    // tap() returns the view that took the touch, so this also shows that no other view of the
    // cell lies over the picture.
    ASSERT_EQ(pf::test::tap(cell->contentImageView), cell->contentImageView);
    // Gives whatever the tap started a second of virtual time before the presented screen is read.
    clock.advance(1);
    EXPECT_NE(std::dynamic_pointer_cast<OVImageViewerController>(screen->presentedViewController()), nullptr);
}

// Draws the cell and samples pixels near the picture's edges, because the mask's effect cannot be
// read from any property.
TEST_F(BubbleCellTest, aPictureTakesTheShapeOfTheStretchedBubble) {
    auto blue = std::make_shared<pf::Bitmap>(400, 300);
    // Each pixel takes four bytes in the order red, green, blue, alpha. Setting the last two to
    // 255 gives opaque blue, given that a new bitmap starts at zero.
    for (std::size_t i = 0; i < blue->rgba.size(); i += 4) {
        blue->rgba[i + 2] = 255;
        blue->rgba[i + 3] = 255;
    }
    // The frame is set first because setup() lays the cell out at once.
    cell->setFrame(pf::Rect{0, 0, 375, 260});
    setup(OVMessageContent::image(OVImage::image(pf::UIImage(blue))));
    auto rendered = pf::ViewRenderer::image(*cell, 2);
    ASSERT_TRUE(rendered);
    const auto& view = cell->contentImageView;
    // The render covers the whole cell, so the picture's bounds are converted to the cell's
    // coordinates before sampling.
    const pf::Rect box = view->convert(view->bounds(), cell.get());
    // The samples below lie up to 16 points from a corner. A box larger than 100 keeps them well
    // apart from the centre and the opposite edges.
    ASSERT_GT(box.size.width, 100);
    ASSERT_GT(box.size.height, 100);
    // Takes points and reads pixels: the render has scale 2, so x = 120.5 reads column 241.
    auto at = [&](pf::CGFloat x, pf::CGFloat y) {
        return pf::test::pixelAt(*rendered, static_cast<int>(x * 2), static_cast<int>(y * 2));
    };
    const pf::test::Rgba kBlue{0, 0, 255, 255};
    // The whole picture shows but for the bubble's rounded corners, which stay as small as the
    // bubble image's own.
    EXPECT_TRUE(pf::test::near(at(box.midX(), box.midY()), kBlue));
    EXPECT_TRUE(pf::test::near(at(box.maxX() - 1, box.midY()), kBlue));
    EXPECT_TRUE(pf::test::near(at(box.midX(), box.minY() + 1), kBlue));
    // This point and the next bound the corner's size: one point in from both edges is cut away,
    // but 16 points along the top edge is already blue. A corner enlarged along with the picture
    // would reach that far and fail here.
    EXPECT_TRUE(pf::test::near(at(box.maxX() - 16, box.minY() + 1), kBlue));
    EXPECT_FALSE(pf::test::near(at(box.maxX() - 1, box.minY() + 1), kBlue));
}

// Takes one cell from a page to text and to another page. The same web view must come back each
// time, and its list of requests grows from one to two.
TEST_F(BubbleCellTest, webPageLoadsInOneWebViewThatLeavesTheTreeForOtherContent) {
    auto screen = std::make_shared<ListScreen>();
    setup(OVMessageContent::Web{url("https://example.com/page")}, true, false, std::nullopt, "m", screen);
    auto web = cell->contentWebView;
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->superview(), cell->contentImageView);
    ASSERT_EQ(web->loadedRequests().size(), 1U);
    EXPECT_EQ(web->loadedRequests()[0].url, url("https://example.com/page"));
    EXPECT_FALSE(web->scrollView()->isScrollEnabled());
    EXPECT_FALSE(web->isOpaque());
    EXPECT_EQ(web->backgroundColor(), pf::UIColor::clear());
    // A page has no presenter, so the image view beneath it has no screen from which to open the
    // viewer.
    EXPECT_EQ(cell->contentImageView->fromController.lock(), nullptr);
    EXPECT_TRUE(cell->contentImageView->image().has_value());

    setup(OVMessageContent::text("Now text"));
    // The web view is a child of the content image view, so taking that view out of the row would
    // still leave it attached there. The test asks for its removal from the image view as well.
    EXPECT_EQ(web->superview(), nullptr);
    EXPECT_FALSE(web->isDescendant(cell.get()));

    setup(OVMessageContent::Web{url("https://example.com/other")});
    EXPECT_EQ(cell->contentWebView, web);
    EXPECT_EQ(web->superview(), cell->contentImageView);
    EXPECT_EQ(web->loadedRequests().size(), 2U);
}

// Uses an incoming message with an avatar, then an outgoing one without. Roundness is switched on
// for the incoming style only, so the second set-up must also turn the circle off.
TEST_F(BubbleCellTest, avatarTakesTheStylesSizeAndRoundness) {
    auto style = OVBubbleLayoutContext(true, false).appearance();
    style->avatarPictureRounded = true;
    const auto face = picture(5, 5);
    cell->setup("m", OVBubbleLayoutContext(true, false), OVMessageContent::text("Hi"), OVImage::image(face),
                std::nullopt, false, taps);
    EXPECT_EQ(cell->avatarWidthConstraint->constant(), 36);
    EXPECT_EQ(cell->avatarHeightConstraint->constant(), 40);
    EXPECT_EQ(cell->avatarOffsetConstraint->constant(), 20);
    EXPECT_TRUE(cell->avatarImageView->isCircle);
    EXPECT_EQ(cell->avatarImageView->image(), face);

    cell->setup("m", OVBubbleLayoutContext(false, false), OVMessageContent::text("Hi"), std::nullopt,
                std::nullopt, false, taps);
    // The avatar takes up no room because its width is 0; the view itself stays unhidden, as
    // checked below.
    EXPECT_EQ(cell->avatarWidthConstraint->constant(), 0);
    EXPECT_EQ(cell->avatarOffsetConstraint->constant(), 12);
    EXPECT_FALSE(cell->avatarImageView->isCircle);
    EXPECT_FALSE(cell->avatarImageView->isHidden());
}

// Visibility is read from the placeholder's alpha, which is 1 or 0. The visible case runs first,
// so each later case must switch off or keep off a badge that the cell has already shown.
TEST_F(BubbleCellTest, privacyBadgeShowsOnlyForANoteOnOrdinaryContent) {
    struct Case {
        const char* name;
        OVMessageContent content;
        std::optional<std::string> note;
        bool visible;
    };
    const std::vector<Case> cases{
        {"text with note", OVMessageContent::text("Hi"), "We keep it", true},
        {"text without note", OVMessageContent::text("Hi"), std::nullopt, false},
        {"waiting with note", OVMessageContent::Waiting{false}, "We keep it", false},
        {"error with note", OVMessageContent::error("Oops"), "We keep it", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setup(c.content, true, false, c.note);
        EXPECT_EQ(cell->gprdPlaceholder->alpha(), c.visible ? 1 : 0);
    }
    setup(OVMessageContent::text("Hi"), true, false, "We keep it");
    // Without this check a missing image would go unnoticed, since two empty optionals compare
    // equal.
    ASSERT_TRUE(ov::MerrowImage("privacy-small").has_value());
    EXPECT_EQ(cell->gprdButton->image(pf::UIControlState::normal), ov::MerrowImage("privacy-small"));
    setup(OVMessageContent::text("Hi"), true, false, "We keep it");
    cell->layoutIfNeeded();
    const auto badge = cell->gprdPlaceholder->frame();
    const auto bubble = cell->bubbleImageView->frame();
    // The badge is centred on the bubble's bottom trailing corner. The frames are compared without
    // conversion, which is right only while both views share a coordinate space.
    EXPECT_DOUBLE_EQ(badge.midY(), bubble.maxY());
    EXPECT_DOUBLE_EQ(badge.midX(), bubble.maxX());
}

// Compares the row's fitted height without a note, with one, and without one again, since a cell
// that showed the badge must shrink back when it is reused.
TEST_F(BubbleCellTest, aShownPrivacyBadgeLiesWithinItsRow) {
    const pf::CGFloat styleMargin =
        theme->bubbleAppearance->incomingBubbleAppearance->cellLayoutOption->cellLayoutBorderInset.bottom;
    // The cell as the table sizes it, at the width of a phone.
    auto fitted = [&] {
        // A height of 0 asks for the smallest height that the constraints allow at a width of 375.
        // The frame then takes that height, so the positions read later are those of a real row.
        const pf::Size size = cell->contentView()->systemLayoutSizeFitting(pf::Size{375, 0});
        cell->setFrame(pf::Rect{0, 0, 375, size.height});
        cell->layoutIfNeeded();
        return size.height;
    };
    setup(OVMessageContent::text("Hi"));
    const pf::CGFloat plain = fitted();
    EXPECT_DOUBLE_EQ(cell->cellLayoutBottomConstraint->constant(), styleMargin);

    // The same row with a note: half of the badge hangs below the bubble, and the row holds it.
    setup(OVMessageContent::text("Hi"), true, false, "We keep it");
    const pf::CGFloat noted = fitted();
    const pf::Rect badge = cell->gprdPlaceholder->convert(cell->gprdPlaceholder->bounds(), cell.get());
    const pf::Rect bubble = cell->bubbleImageView->convert(cell->bubbleImageView->bounds(), cell.get());
    EXPECT_GT(badge.maxY(), bubble.maxY());
    EXPECT_LE(badge.maxY(), noted);
    // The bottom margin grows from the style's value to half of the badge's height, and the row
    // grows by the difference. With a badge 24 high and a margin of 4, it would go from 4 to 12
    // and the row would gain 8.
    EXPECT_DOUBLE_EQ(noted - plain, badge.height() / 2 - styleMargin);

    // Reused for a message without a note, the row takes the style's margin again.
    setup(OVMessageContent::text("Hi"));
    EXPECT_DOUBLE_EQ(fitted(), plain);
}

// Configures the cell twice before the first tap, so a cell that kept the earlier id or reported
// both would fail. The marker's action is called directly, while the badge goes through its
// control event, which also checks that the button is wired to the cell.
TEST_F(BubbleCellTest, tapsReachTheDelegateWithTheLatestIdAndNoteOnly) {
    setup(OVMessageContent::error("Oops"), true, false, std::nullopt, "first");
    setup(OVMessageContent::error("Oops"), true, false, std::nullopt, "second");
    cell->failedButtonPressed(*cell->failedButton);
    EXPECT_EQ(taps->failed, std::vector<std::string>{"second"});

    setup(OVMessageContent::text("Hi"), true, false, "Kept 30 days", "third");
    cell->gprdButton->sendActions(pf::UIControlEvents::touchUpInside);
    ASSERT_EQ(taps->notes.size(), 1U);
    EXPECT_EQ(taps->notes[0].first, "Kept 30 days");
    EXPECT_EQ(taps->notes[0].second, cell->gprdButton);

    // Without a delegate nothing happens.
    taps.reset();
    cell->failedButtonPressed(*cell->failedButton);
    cell->gprdButton->sendActions(pf::UIControlEvents::touchUpInside);
}

// Stands in for a host application's cell: it overrides customSetup and keeps the object it was
// given, so that the test can see what arrived.
class HostCell : public OVStandardBubbleCell {
public:
    using OVStandardBubbleCell::OVStandardBubbleCell;
    std::optional<pf::Object> drawn;
    void customSetup(const std::string&, const OVBubbleLayoutContext&, const pf::Object& userInfo,
                     const std::optional<OVImage>&) override {
        drawn = userInfo;
    }
};

// The plain cell refuses custom content with a programming error, since its customSetup is meant
// to be overridden; the host cell receives the content's object unchanged.
TEST_F(BubbleCellTest, customContentNeedsAHostCellAndKeepsItsDrawing) {
    const OVMessageContent custom = OVMessageContent::Custom{pf::Object{{"score", pf::Value(3)}}, "Score"};
    EXPECT_THROW(setup(custom), pf::ProgrammingError);

    // This cell is made in code and not from a nib, so its outlets are empty. The set-up must
    // still run to its end.
    auto host = pf::UIView::make<HostCell>();
    host->setup("m", OVBubbleLayoutContext(true, false), custom, std::nullopt, std::nullopt, false, taps);
    ASSERT_TRUE(host->drawn.has_value());
    EXPECT_EQ(host->drawn->at("score"), pf::Value(3));
}

// `a` is in both calls: it leaves with the old arrangement, which hides it, and must be shown
// again when it is added. `b` is only in the first and stays out. The null entry is skipped and
// leaves no gap between `c` and `a`.
TEST_F(BubbleCellTest, addOrderedViewsReplacesTheArrangementAndHidesWhatLeaves) {
    auto stack = pf::UIView::make<pf::UIStackView>();
    auto a = pf::UIView::make();
    auto b = pf::UIView::make();
    auto c = pf::UIView::make();
    ov::addOrderedViews(*stack, {a, b});
    ov::addOrderedViews(*stack, {c, nullptr, a});
    EXPECT_EQ(stack->arrangedSubviews(), (std::vector<std::shared_ptr<pf::UIView>>{c, a}));
    EXPECT_TRUE(b->isHidden());
    EXPECT_EQ(b->superview(), nullptr);
    EXPECT_FALSE(a->isHidden());
    EXPECT_TRUE(ov::isPortrait(picture(2, 3)));
    // A square picture does not count as portrait: the height must be strictly greater than the
    // width.
    EXPECT_FALSE(ov::isPortrait(picture(3, 3)));
}

}  // namespace
