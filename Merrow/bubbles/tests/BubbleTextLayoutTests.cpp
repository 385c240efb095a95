// The bubble list laid out under the pango text metrics, as a host draws it: every bubble is
// as wide as its text needs up to the row less the space the style keeps free, wraps at word
// boundaries, is tall enough for all its lines and sits on its sender's side, whatever
// updates, reloads and cell reuse came before.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "DORavuZuzodad/form/NFBHeaderSection.hpp"
#include "Merrow/bubbles/OVBubbleViewController.hpp"
#include "Merrow/bubbles/OVStandardBubbleCell.hpp"
#include "Merrow/bubbles/tests/BubbleListHelpers.hpp"
#include "Merrow/content/OVStandardMessage.hpp"
#include "Merrow/theme/OVAppearance.hpp"
#include "Merrow/theme/OVAppearanceManager.hpp"
#include "platform/render/PangoTextLayout.hpp"
#include "platform/render/PangoTextMetrics.hpp"
#include "platform/render/TextLayoutCache.hpp"
#include "platform/render/TextSpecs.hpp"
#include "platform/render/ViewRenderer.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/ListDrivers.hpp"
#include "platform/testkit/ui/PixelChecks.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace {

constexpr double kBubbleTextLayoutTenOClock = 1'780'000'000 - (1'780'000'000 % 3600) + 10 * 3600;

const char* const kShort = "Hello!";
const char* const kLong =
    "Hello! I am the sample bot, and I will ask you a few questions about yourself before we start.";
const char* const kLongAnswer = "Quite well, thank you very much for asking me about it today";
const char* const kLongWord = "Pneumonoultramicroscopicsilicovolcanoconiosis-and-then-some-more-letters";

struct Delegate : OVBubbleViewControllerDelegate {
    void shouldRetrySendingMessage(const std::string&) override {}
    void scrollViewDidScroll(pf::UIScrollView&) override {}
    void chatCellButtonPressed(const std::string&) override {}
};

// Words of a text, split at spaces.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        out.push_back(word);
    }
    return out;
}

class BubbleTextLayoutTest : public pf::test::VirtualClockTest {
protected:
    BubbleTextLayoutTest() {
        pf::TextMetrics::install(std::make_shared<pf::PangoTextMetrics>());
        OVAppearanceManager::shared()->appearance = theme;
        window->makeKeyAndVisible();
        window->setRootViewController(list);
        list->view()->setFrame(window->bounds());
        list->view()->layoutIfNeeded();
    }

    std::shared_ptr<OVMessage> message(const std::string& id, double at, bool fromBot,
                                       const std::string& text) {
        return std::make_shared<OVStandardMessage>(id, pf::Date(at), fromBot ? bot : me,
                                                   OVMessageContent::text(text), std::nullopt, false);
    }

    void show(std::vector<std::shared_ptr<OVMessage>> messages,
              OVCellAnimation animation = OVCellAnimation::none) {
        bubbles_test::showMessages(*list, std::move(messages), animation);
    }

    std::shared_ptr<OVStandardBubbleCell> cellAt(long row, long section = 0) {
        return bubbles_test::bubbleCellAt(*list, row, section);
    }

    static pf::Rect inCell(const pf::UIView& view, const OVStandardBubbleCell& cell) {
        return view.convert(view.bounds(), &cell);
    }

    static int lineCount(const pf::UITextView& view, pf::CGFloat containerWidth) {
        auto spec = pf::render::layoutSpec(view.attributedText(), view.font(), pf::UIColor::black());
        spec.width = containerWidth;
        return pf::PangoTextLayout(spec).lineCount();
    }

    // Checks the cell shown at `path` against its own message: width, side, lines, colour.
    void expectLaidOutForItsMessage(const pf::IndexPath& path) {
        auto cell = std::dynamic_pointer_cast<OVStandardBubbleCell>(list->tableView->cellForRow(path));
        ASSERT_NE(cell, nullptr) << "no bubble on screen at row " << path.row;
        const auto shown = list->msg(path);
        // The style the list picks: incoming unless the user sent it, followed when the next
        // bubble of the section has the same sender.
        const auto next = list->getNextSectionMessage(path);
        const OVBubbleLayoutContext context(!(shown->sender() && shown->sender()->isCurrentUser),
                                            next && shown->isSameSender(*next));
        const auto style = context.appearance();
        const auto& option = *style->cellLayoutOption;
        const auto* text = shown->content().as<OVMessageContent::Text>();
        ASSERT_NE(text, nullptr);
        const std::string where = "row " + std::to_string(path.row) + " \"" + text->text + "\"";
        const auto& view = *cell->contentTextView;
        ASSERT_EQ(view.text(), text->text) << where;

        // The row between the cell's margins, less the avatar and the stack spacings.
        const pf::CGFloat cellWidth = cell->bounds().width();
        const pf::CGFloat rowWidth = cellWidth - option.cellLayoutBorderInset.left -
                                     option.cellLayoutBorderInset.right - option.avatarPictureSize.width - 4;
        const pf::CGFloat widest = rowWidth - 4 - option.minRemainingSpace;
        const pf::CGFloat around = option.bubbleImageBorderInset.left + option.bubbleImageBorderInset.right +
                                   option.textContentBorderInset.left + option.textContentBorderInset.right;
        const pf::CGFloat padding = 2 * view.lineFragmentPadding();
        const auto metrics = pf::TextMetrics::current();
        const pf::CGFloat oneLine = metrics->size(view.attributedText(), view.font()).width;

        const pf::Rect bubble = inCell(*cell->messageContainerView, *cell);
        const pf::Rect textFrame = inCell(view, *cell);
        const pf::CGFloat container = textFrame.width() - padding;
        EXPECT_LE(bubble.width(), widest + 1e-6) << where;
        EXPECT_NEAR(bubble.width(), std::min(widest, std::ceil(oneLine + padding) + around), 1e-6) << where;
        EXPECT_NEAR(textFrame.width() + around, bubble.width(), 1e-6) << where;

        // As few lines as the widest bubble allows, each word whole unless longer than a line,
        // and the text view tall enough for them all.
        const int lines = lineCount(view, container);
        EXPECT_EQ(lines, lineCount(view, widest - around - padding)) << where;
        for (const auto& word : words(text->text)) {
            const pf::CGFloat wordWidth = metrics->size(word, view.font()).width;
            if (wordWidth <= widest - around - padding) {
                EXPECT_GE(container + 1e-6, wordWidth) << where << ": \"" << word << "\" does not fit";
            }
        }
        const pf::CGFloat needed =
            metrics->boundingSize(view.attributedText(), view.font(), container).height;
        EXPECT_GE(textFrame.height() + 1e-6, needed) << where << " is cut at the bottom";
        EXPECT_LT(textFrame.height(), needed + view.font().lineHeight()) << where;
        EXPECT_GE(lines, 1);

        // Incoming bubbles start after the avatar room, outgoing ones end at the right margin.
        if (context.isMessageIncoming) {
            EXPECT_NEAR(bubble.minX(), option.cellLayoutBorderInset.left + option.avatarPictureSize.width + 4,
                        1e-6)
                << where;
        } else {
            EXPECT_NEAR(bubble.maxX(), cellWidth - option.cellLayoutBorderInset.right, 1e-6) << where;
        }
        EXPECT_EQ(cell->bubbleImageView->tintColor(), style->backgroundColor) << where;
        EXPECT_LE(bubble.maxY(), cell->bounds().height() + 1e-6) << where;
        EXPECT_EQ(cell->bounds().width(), list->tableView->bounds().width()) << where;
    }

    void expectEveryVisibleRowLaidOut() {
        for (const auto& path : list->tableView->indexPathsForVisibleRows()) {
            expectLaidOutForItsMessage(path);
        }
    }

    std::shared_ptr<OVAppearance> theme =
        OVAppearance::defaultAppearance(pf::UIColor{0.2, 0.4, 0.6, 1}, std::nullopt);
    std::shared_ptr<pf::UIWindow> window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, 375, 667});
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
    std::shared_ptr<OVBubbleViewController> list = OVBubbleViewController::controller(delegate);
    std::shared_ptr<OVChatUser> bot = std::make_shared<OVChatUser>("bot", "Bot", false);
    std::shared_ptr<OVChatUser> me = std::make_shared<OVChatUser>("me", "Me", true);
    pf::test::TraceCapture output;
};

}  // namespace

TEST_F(BubbleTextLayoutTest, eachBubbleIsAsWideAsItsTextUpToTheRowLessTheSpaceOnItsSendersSide) {
    show({message("a", kBubbleTextLayoutTenOClock, true, kShort),
          message("b", kBubbleTextLayoutTenOClock + 10, true, kLong),
          message("c", kBubbleTextLayoutTenOClock + 20, false, "Ada"),
          message("d", kBubbleTextLayoutTenOClock + 30, false, kLongAnswer),
          message("e", kBubbleTextLayoutTenOClock + 40, true, kLong)});
    ASSERT_EQ(list->tableView->indexPathsForVisibleRows().size(), 5U);
    expectEveryVisibleRowLaidOut();

    // The short texts stay on one line, the long ones take several.
    EXPECT_EQ(lineCount(*cellAt(0)->contentTextView, cellAt(0)->contentTextView->bounds().width() - 10), 1);
    EXPECT_EQ(lineCount(*cellAt(2)->contentTextView, cellAt(2)->contentTextView->bounds().width() - 10), 1);
    EXPECT_GE(lineCount(*cellAt(1)->contentTextView, cellAt(1)->contentTextView->bounds().width() - 10), 2);
    // The user's bubble is on the right in the outgoing colour.
    EXPECT_GT(inCell(*cellAt(2)->messageContainerView, *cellAt(2)).minX(), 375 / 2.0);
    EXPECT_EQ(cellAt(2)->bubbleImageView->tintColor(),
              theme->bubbleAppearance->outgoingBubbleAppearance->backgroundColor);
}

TEST_F(BubbleTextLayoutTest, aWordLongerThanALineBreaksInsideItAndNothingIsCut) {
    show({message("a", kBubbleTextLayoutTenOClock, true, kLongWord),
          message("b", kBubbleTextLayoutTenOClock + 10, false, kLongWord)});
    expectEveryVisibleRowLaidOut();
    EXPECT_GE(lineCount(*cellAt(0)->contentTextView, cellAt(0)->contentTextView->bounds().width() - 10), 2);
}

TEST_F(BubbleTextLayoutTest, insertionsUpdatesReloadsAndReuseKeepEachRowsOwnWidth) {
    // The first bot text, then the typing bubble replaced in place, then the user's answer.
    std::vector<std::shared_ptr<OVMessage>> messages{message("a", kBubbleTextLayoutTenOClock, true, kLong)};
    show(messages);
    expectEveryVisibleRowLaidOut();
    messages.push_back(message("b", kBubbleTextLayoutTenOClock + 10, true, "What is your name?"));
    show(messages, OVCellAnimation::insertion);
    expectEveryVisibleRowLaidOut();
    messages.back() = message("b", kBubbleTextLayoutTenOClock + 10, true,
                              "What is your name? Take your time to answer it.");
    show(messages, OVCellAnimation::update);
    expectEveryVisibleRowLaidOut();
    messages.push_back(message("c", kBubbleTextLayoutTenOClock + 20, false, "Ada"));
    show(messages, OVCellAnimation::insertion);
    expectEveryVisibleRowLaidOut();
    show(messages, OVCellAnimation::none);
    expectEveryVisibleRowLaidOut();

    // Enough rows to scroll: reused cells take the width of the row they show next.
    for (int index = 0; index < 24; ++index) {
        const bool fromBot = index % 2 == 0;
        const char* text = index % 3 == 0 ? kLong : index % 3 == 1 ? kShort : kLongAnswer;
        messages.push_back(
            message("m" + std::to_string(index), kBubbleTextLayoutTenOClock + 30 + index, fromBot, text));
    }
    show(messages, OVCellAnimation::insertion);
    expectEveryVisibleRowLaidOut();
    const auto& table = list->tableView;
    for (pf::CGFloat y = 0; y < table->contentSize().height; y += 250) {
        table->setContentOffset({0, y});
        table->layoutIfNeeded();
        expectEveryVisibleRowLaidOut();
    }
    table->setContentOffset({0, 0});
    table->layoutIfNeeded();
    expectEveryVisibleRowLaidOut();
}

TEST_F(BubbleTextLayoutTest, hourHeadersAreCentred) {
    show({message("a", kBubbleTextLayoutTenOClock, true, kShort),
          message("b", kBubbleTextLayoutTenOClock + 3600, false, kShort)});
    for (long section = 0; section < 2; ++section) {
        auto header = std::dynamic_pointer_cast<NFBHeaderSection>(list->tableView->headerView(section));
        ASSERT_NE(header, nullptr);
        const auto& label = *header->nkTitleLabel;
        const pf::Rect frame = label.convert(label.bounds(), header.get());
        EXPECT_NEAR(frame.midX(), header->bounds().midX(), 1e-6);
        EXPECT_EQ(label.textAlignment(), pf::NSTextAlignment::center);
        const auto text = pf::TextMetrics::current()->size(label.text().value_or(""), label.font());
        EXPECT_GE(frame.width(), text.width);
        EXPECT_GE(frame.height() + 1e-6, text.height);
    }
}

// A bubble of a long text is laid out once on unbroken lines, once at that width (the height
// of the text there) and once at the width it wraps to, and at no width the cell had before it
// was shown (a new cell has its nib's): a text of hundreds of thousands of characters costs a
// good part of a second for each layout.
TEST_F(BubbleTextLayoutTest, aLongTextIsLaidOutOnlyAtTheWidthsItIsMeasuredAndShownAt) {
    show({message("a", kBubbleTextLayoutTenOClock, true, kShort)});
    std::string text;
    for (int sentence = 0; text.size() < 20'000; ++sentence) {
        text += "Sentence " + std::to_string(sentence) + " of a long message. ";
    }
    const auto before = pf::render::TextLayoutCache::counts().made;
    show({message("a", kBubbleTextLayoutTenOClock, true, kShort),
          message("b", kBubbleTextLayoutTenOClock + 10, false, text)},
         OVCellAnimation::insertion);
    EXPECT_EQ(pf::render::TextLayoutCache::counts().made - before, 3u);
    expectEveryVisibleRowLaidOut();
}

// A bot's text of a million characters (its texts hold up to 1 MiB) shows whole: turned with
// the wheel to its end, the bubble is as tall as its lines, and its last lines are lines of
// text, not glyphs drawn over each other.
TEST_F(BubbleTextLayoutTest, aBotTextOfAMillionCharactersShowsItsLastLinesAsText) {
    std::string text;
    for (int sentence = 0; text.size() < 1'000'000; ++sentence) {
        text += sentence % 2 == 0 ? "The tide came in over the flat sand while we walked. "
                                  : "Gulls argued about a crust of bread near the pier. ";
    }
    text.resize(1'000'000);
    show({message("a", kBubbleTextLayoutTenOClock, true, text)});
    const auto& table = list->tableView;
    const pf::Rect shown = table->convert(table->bounds(), nullptr);
    ASSERT_TRUE(pf::test::scrollWheel(*window, shown.mid(), {0, table->contentSize().height}));
    window->layoutIfNeeded();
    auto cell = cellAt(0);
    ASSERT_NE(cell, nullptr);
    const auto& view = *cell->contentTextView;
    EXPECT_EQ(view.text().size(), text.size());
    // About 40 characters a line.
    EXPECT_GT(view.bounds().height(), 1'000'000 / 50 * view.font().lineHeight());
    const pf::Rect box = view.convert(view.bounds(), nullptr);
    ASSERT_LT(box.maxY(), shown.maxY()) << "the wheel reached the bubble's end";
    auto picture = pf::ViewRenderer::image(*window, 1);
    ASSERT_TRUE(picture);
    // The bubble's colour, in its margin beside the text.
    const auto background =
        pf::test::pixelAt(*picture, static_cast<int>(box.minX() - 3), static_cast<int>(box.maxY() - 30));
    int ink = 0;
    int samples = 0;
    for (pf::CGFloat y = box.maxY() - 8 * view.font().lineHeight(); y < box.maxY() - 8; y += 1) {
        for (pf::CGFloat x = box.minX() + 8; x < box.maxX() - 8; x += 1) {
            ink += pf::test::near(pf::test::pixelAt(*picture, static_cast<int>(x), static_cast<int>(y)),
                                  background, 40)
                       ? 0
                       : 1;
            ++samples;
        }
    }
    EXPECT_GT(ink, samples * 0.03) << "the last lines show text";
    EXPECT_LT(ink, samples * 0.4) << "lines of text, not glyphs drawn over each other";
}
