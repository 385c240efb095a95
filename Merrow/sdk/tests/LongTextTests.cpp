// Long texts on the conversation screen stay readable, as a person meets them at the window:
// an answer of 16,000 characters, and the bot's reply that repeats it, are drawn as whole
// bubbles from their first line to their last, and so are those of 400,000 characters; and the growing answer
// bar, once it stops growing, keeps the caret in view while typing and scrolls under the wheel and a drag.
// Drawn as a host draws them: the default theme, text measured with pango, scale 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Merrow/bubbles/OVStandardBubbleCell.hpp"
#include "Merrow/chatinputs/OVEmojiTextField.hpp"
#include "Merrow/chatinputs/OVTextInputKeyboard.hpp"
#include "Merrow/chatinputs/OVTextInputKeyboardViewController.hpp"
#include "Merrow/chatinputs/OVTextInputView.hpp"
#include "Merrow/inputcontract/OVTextFieldType.hpp"
#include "Merrow/sdk/tests/InputScreenFixture.hpp"
#include "platform/render/PangoTextMetrics.hpp"
#include "platform/render/ViewRenderer.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/ui/PixelChecks.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"
#include "platform/ui/core/UIWindow.hpp"
#include "platform/ui/lists/UITableView.hpp"

using namespace chatscreen_test;

namespace {

constexpr double kScale = 2;

// A view's bounds in window points.
pf::Rect inWindow(const pf::UIView& view) {
    return view.convert(view.bounds(), nullptr);
}

// `length` characters of sentences, the last one cut where the length ends.
std::string longText(std::size_t length) {
    static const std::string kSentences[] = {
        "The tide came in over the flat sand while we walked. ",
        "Gulls argued about a crust of bread near the pier. ",
        "A boat with a red sail turned slowly towards the harbour. ",
    };
    std::string text;
    for (std::size_t i = 0; text.size() < length; ++i) {
        text += kSentences[i % 3];
    }
    text.resize(length);
    return text;
}

// The pixel of `picture` at a window point.
pf::test::Rgba at(const pf::UIImage& picture, pf::CGFloat x, pf::CGFloat y) {
    return pf::test::pixelAt(picture, static_cast<int>(x * kScale), static_cast<int>(y * kScale));
}

class LongAnswerTest : public EngineChatScreenTest {
protected:
    LongAnswerTest() {
        pf::TextMetrics::install(std::make_shared<pf::PangoTextMetrics>());
        theme = OVAppearance::defaultAppearance(OVAppearance::defaultMainColor(),
                                                OVAppearance::defaultSecondaryColor());
        OVAppearanceManager::shared()->appearance = theme;
        ov::installScreens();
    }

    // Opens the welcome bot's conversation `id`, types `answer` at the window into the bar of
    // its first question and sends it with the bar's send button; `screen` is left on the
    // next question.
    void answerTheFirstQuestion(const std::string& id, const std::string& answer,
                                std::shared_ptr<OVChatMessageViewController>& screen) {
        screen = openWelcome(id);
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(playUntil([&] { return screen->currentKeyboardInput != nullptr; }));
        auto keyboard = std::dynamic_pointer_cast<OVTextInputKeyboard>(screen->currentKeyboardInput);
        ASSERT_NE(keyboard, nullptr);
        auto controller =
            std::dynamic_pointer_cast<OVTextInputKeyboardViewController>(keyboard->mainController);
        ASSERT_NE(controller, nullptr);
        auto bar = std::dynamic_pointer_cast<OVTextInputView>(controller->textInputView);
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(pf::test::typeText(*window, answer));
        settle(1);
        pf::test::tapAt(*window, inWindow(*bar->sendButton).mid());
        ASSERT_TRUE(playUntil([&] { return screen->currentPulleyDetailController != nullptr; }));
        settle(2);
    }

    // The bubble cells in view whose bubble is thousands of points high.
    static std::vector<std::shared_ptr<OVStandardBubbleCell>> longBubbles(pf::UITableView& table) {
        std::vector<std::shared_ptr<OVStandardBubbleCell>> cells;
        for (const auto& visible : table.visibleCells()) {
            auto cell = std::dynamic_pointer_cast<OVStandardBubbleCell>(visible);
            if (cell && !cell->isHidden() && cell->bubbleImageView && cell->contentTextView &&
                inWindow(*cell->bubbleImageView).height() >= 4000) {
                cells.push_back(cell);
            }
        }
        return cells;
    }

    // What of the conversation shows: below the navigation bar, above the input.
    pf::Rect shownArea(const OVChatMessageViewController& screen) {
        pf::CGFloat top = 0;
        if (navigation && !navigation->isNavigationBarHidden()) {
            top = inWindow(*navigation->navigationBar()).maxY();
        }
        pf::CGFloat bottom = window->bounds().height();
        if (screen.currentPulleyDetailController) {
            bottom = inWindow(*screen.pulleyController->drawerView()).minY();
        } else if (screen.keyboardInputView) {
            bottom = inWindow(*screen.keyboardInputView).minY();
        }
        return {0, top, window->bounds().width(), bottom - top};
    }
};

// The bubble of the answer and the bubble of the reply that repeats it are each thousands of
// points high (more pixels than one bitmap holds). Scrolled over with the wheel from the
// newest message back to the answer's first line, every row of each that shows has the
// bubble's colour on both sides of its box, the text's box lies inside the bubble's, and
// the backdrop shows just outside.
TEST_F(LongAnswerTest, aSixteenThousandCharacterAnswerAndItsRepeatingReplyAreWholeBubbles) {
    const std::string answer = longText(16000);
    std::shared_ptr<OVChatMessageViewController> screen;
    ASSERT_NO_FATAL_FAILURE(answerTheFirstQuestion("long-answer", answer, screen));

    const auto& bubbles = *theme->bubbleAppearance;
    const pf::test::Rgba outgoing = pf::test::rgba(*bubbles.outgoingBubbleAppearance->backgroundColor);
    const pf::test::Rgba incoming = pf::test::rgba(*bubbles.incomingBubbleAppearance->backgroundColor);
    auto& table = *screen->bubbleController->tableView;
    // The long bubbles seen, by their text's first characters and side.
    int answerRowsChecked = 0;
    int replyRowsChecked = 0;
    bool answerTopSeen = false;
    bool answerBottomSeen = false;
    bool replyBottomSeen = false;
    for (int position = 0; position < 150; ++position) {
        auto picture = pf::ViewRenderer::image(*window, kScale);
        ASSERT_TRUE(picture);
        const pf::Rect shown = shownArea(*screen);
        for (const auto& cell : longBubbles(table)) {
            const pf::Rect box = inWindow(*cell->bubbleImageView);
            const std::string text = cell->contentTextView->text();
            const bool isAnswer = text == answer;
            const bool isReply = text.find(answer) != std::string::npos && !isAnswer;
            ASSERT_TRUE(isAnswer || isReply) << "a long bubble holds the answer: " << text.substr(0, 40);
            SCOPED_TRACE(std::string(isAnswer ? "the answer" : "the reply") + " at wheel position " +
                         std::to_string(position));
            // The text's whole box lies inside the bubble's.
            const pf::Rect textBox = inWindow(*cell->contentTextView);
            EXPECT_GE(textBox.minY(), box.minY());
            EXPECT_LE(textBox.maxY(), box.maxY());
            EXPECT_GE(textBox.minX(), box.minX());
            EXPECT_LE(textBox.maxX(), box.maxX());
            EXPECT_GT(box.height() * kScale, 16384) << "more pixels high than one bitmap holds";
            const pf::test::Rgba colour = isAnswer ? outgoing : incoming;
            // Rows of the box that show, clear of its rounded ends.
            const pf::CGFloat from = std::max(box.minY() + 24, shown.minY() + 2);
            const pf::CGFloat to = std::min(box.maxY() - 24, shown.maxY() - 2);
            // Both sides of the body: the one away from the tail, and the one the tail hangs
            // from (a few points in, where the tail's column ends above the tail).
            const pf::CGFloat farSide = isAnswer ? box.minX() + 3 : box.maxX() - 3;
            const pf::CGFloat tailSide = isAnswer ? box.maxX() - 9 : box.minX() + 9;
            for (pf::CGFloat y = from; y < to; y += 37) {
                EXPECT_TRUE(pf::test::near(at(*picture, farSide, y), colour, 6)) << "far side, y " << y;
                EXPECT_TRUE(pf::test::near(at(*picture, tailSide, y), colour, 6)) << "tail side, y " << y;
                // The backdrop just outside the body's side away from the tail.
                const pf::CGFloat outside = isAnswer ? box.minX() - 2 : box.maxX() + 2;
                EXPECT_FALSE(pf::test::near(at(*picture, outside, y), colour, 6)) << "outside, y " << y;
                (isAnswer ? answerRowsChecked : replyRowsChecked) += 1;
            }
            const bool topShows = box.minY() + 24 > shown.minY() && box.minY() + 24 < shown.maxY();
            const bool bottomShows = box.maxY() - 24 > shown.minY() && box.maxY() - 24 < shown.maxY();
            // Near the ends too, the body keeps its width: the ends are rounded, not tapered.
            for (const pf::CGFloat y : {box.minY() + 24, box.maxY() - 24}) {
                if (y > shown.minY() && y < shown.maxY()) {
                    EXPECT_TRUE(pf::test::near(at(*picture, farSide, y), colour, 6)) << "end, y " << y;
                    EXPECT_TRUE(pf::test::near(at(*picture, tailSide, y), colour, 6)) << "end, y " << y;
                }
            }
            if (isAnswer) {
                answerTopSeen = answerTopSeen || topShows;
                answerBottomSeen = answerBottomSeen || bottomShows;
            } else {
                replyBottomSeen = replyBottomSeen || bottomShows;
            }
        }
        if (answerTopSeen) {
            break;
        }
        // The wheel over the conversation, back towards the first message.
        const pf::Point middle{shown.midX(), shown.midY()};
        ASSERT_TRUE(pf::test::scrollWheel(*window, middle, {0, -(shown.height() - 60)}));
        settle(0.5);
    }
    EXPECT_TRUE(answerTopSeen && answerBottomSeen && replyBottomSeen) << "both long bubbles were seen whole";
    EXPECT_GT(answerRowsChecked, 200);
    EXPECT_GT(replyRowsChecked, 200);
}

// An answer of 400,000 characters, wider on one line than the text layout can count, and the
// reply that repeats it: turned over with the wheel from the newest message back to the
// answer's first line, every part of each bubble that shows has the bubble's colour on its
// far side and text inside it, and the bubbles are as tall as their lines.
TEST_F(LongAnswerTest, aFourHundredThousandCharacterAnswerAndItsReplyShowTextAllAlong) {
    const std::string answer = longText(400'000);
    std::shared_ptr<OVChatMessageViewController> screen;
    ASSERT_NO_FATAL_FAILURE(answerTheFirstQuestion("huge-answer", answer, screen));

    const auto& bubbles = *theme->bubbleAppearance;
    const pf::test::Rgba outgoing = pf::test::rgba(*bubbles.outgoingBubbleAppearance->backgroundColor);
    const pf::test::Rgba incoming = pf::test::rgba(*bubbles.incomingBubbleAppearance->backgroundColor);
    auto& table = *screen->bubbleController->tableView;
    int answerViews = 0;
    int replyViews = 0;
    bool answerTopSeen = false;
    for (int position = 0; position < 40; ++position) {
        auto picture = pf::ViewRenderer::image(*window, kScale);
        ASSERT_TRUE(picture);
        const pf::Rect shown = shownArea(*screen);
        for (const auto& cell : longBubbles(table)) {
            const pf::Rect box = inWindow(*cell->bubbleImageView);
            // The reply holds the answer and more; the answer is stored without its last space.
            const bool isAnswer = cell->contentTextView->text().size() <= answer.size();
            SCOPED_TRACE(std::string(isAnswer ? "the answer" : "the reply") + " at wheel position " +
                         std::to_string(position));
            // About 40 characters a line.
            EXPECT_GT(box.height(), 400'000 / 50 * cell->contentTextView->font().lineHeight());
            const pf::Rect textBox = inWindow(*cell->contentTextView);
            EXPECT_GE(textBox.minY(), box.minY());
            EXPECT_LE(textBox.maxY(), box.maxY());
            const pf::CGFloat from = std::max(box.minY() + 24, shown.minY() + 2);
            const pf::CGFloat to = std::min(box.maxY() - 24, shown.maxY() - 2);
            if (to - from < 100) {
                continue;
            }
            const pf::test::Rgba colour = isAnswer ? outgoing : incoming;
            const pf::CGFloat farSide = isAnswer ? box.minX() + 3 : box.maxX() - 3;
            int ink = 0;
            int rows = 0;
            for (pf::CGFloat y = from; y < to; y += 1) {
                EXPECT_TRUE(pf::test::near(at(*picture, farSide, y), colour, 6)) << "far side, y " << y;
                ++rows;
                for (pf::CGFloat x = textBox.minX() + 4; x < textBox.maxX() - 4; x += 1) {
                    ink += pf::test::near(at(*picture, x, y), colour, 40) ? 0 : 1;
                }
            }
            // Text in every part that shows, and no solid block of glyphs drawn over each other.
            const double filled = static_cast<double>(ink) / (rows * (textBox.width() - 8));
            EXPECT_GT(filled, 0.03) << "text shows in the bubble";
            EXPECT_LT(filled, 0.4) << "lines of text, not glyphs drawn over each other";
            (isAnswer ? answerViews : replyViews) += 1;
            answerTopSeen = answerTopSeen || (isAnswer && box.minY() + 24 > shown.minY());
        }
        if (answerTopSeen) {
            break;
        }
        const pf::Point middle{shown.midX(), shown.midY()};
        ASSERT_TRUE(pf::test::scrollWheel(*window, middle, {0, -40'000}));
        settle(0.5);
    }
    EXPECT_TRUE(answerTopSeen) << "the wheel reached the answer's first line";
    EXPECT_GT(answerViews, 3);
    EXPECT_GT(replyViews, 3);
}

// The growing bar on the conversation screen, typed into at the window.
class GrowingBarTest : public sdk_test::InputScreenTest {
protected:
    std::shared_ptr<OVTextInputView> bar;
    std::shared_ptr<pf::UITextView> textView;

    void SetUp() override {
        showWithInput([](auto& f) {
            return f.textInputKeyboard(OVTextFieldType::textView(), OVTextFieldModeChoice::standardText(),
                                       std::string("Write a message"));
        });
        auto keyboard = std::dynamic_pointer_cast<OVTextInputKeyboard>(screen->currentKeyboardInput);
        ASSERT_NE(keyboard, nullptr);
        auto controller =
            std::dynamic_pointer_cast<OVTextInputKeyboardViewController>(keyboard->mainController);
        ASSERT_NE(controller, nullptr);
        bar = std::dynamic_pointer_cast<OVTextInputView>(controller->textInputView);
        ASSERT_NE(bar, nullptr);
        textView = bar->textInput;
        ASSERT_TRUE(textView->isFirstResponder()) << "the bar takes the keyboard as it shows";
    }

    // Types `lines` lines, a line feed before each but the first.
    void typeLines(int first, int last) {
        for (int line = first; line <= last; ++line) {
            if (line > 1) {
                ASSERT_TRUE(pf::test::pressKey(*window, pf::UIKey::returnKey));
            }
            ASSERT_TRUE(pf::test::typeText(*window, "Line " + std::to_string(line) + " of the answer"));
            settle(0.2);
        }
    }

    // The text's bottom line (the caret's, while typing at the end) shows whole in the view.
    ::testing::AssertionResult caretLineShows() {
        const pf::CGFloat offset = textView->contentOffset().y;
        const pf::CGFloat height = textView->bounds().height();
        const pf::CGFloat textEnd = textView->contentSize().height - textView->textContainerInset().bottom;
        const pf::CGFloat lineTop = textEnd - textView->font().lineHeight();
        if (lineTop >= offset && textEnd <= offset + height + 0.5) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "the caret's line spans " << lineTop << " to " << textEnd << " of the text; the view shows "
               << offset << " to " << offset + height;
    }

    // Pixels of the text's colour in the band of the view's last shown line, in a picture of
    // the window; the caret's own pixels are not the text's.
    int inkInTheLastShownLine() {
        auto picture = pf::ViewRenderer::image(*window, kScale);
        EXPECT_TRUE(picture);
        if (!picture) {
            return 0;
        }
        const pf::Rect view = inWindow(*textView);
        const pf::CGFloat bottom = view.maxY() - textView->textContainerInset().bottom;
        const pf::CGFloat top = bottom - textView->font().lineHeight();
        const auto caretRect = textView->caretRect();
        const pf::Rect caret =
            caretRect ? textView->convert(*caretRect, nullptr).insetBy(-1, -1) : pf::Rect{};
        int ink = 0;
        for (pf::CGFloat y = top + 2; y < bottom - 2; y += 0.5) {
            for (pf::CGFloat x = view.minX() + 4; x < view.maxX() - 4; x += 0.5) {
                if (caret.contains({x, y})) {
                    continue;
                }
                const auto pixel = at(*picture, x, y);
                ink += pixel[0] + pixel[1] + pixel[2] < 3 * 110 ? 1 : 0;
            }
        }
        return ink;
    }
};

// Up to six lines or so the bar grows; past that it stops at its greatest height and the text
// scrolls so that the line being typed shows, after each line typed, after a long paste, and
// for one letter typed after it.
TEST_F(GrowingBarTest, typingPastTheBarsGreatestHeightKeepsTheCaretInView) {
    const pf::CGFloat emptyHeight = bar->frame().height();
    for (int line = 1; line <= 10; ++line) {
        SCOPED_TRACE("line " + std::to_string(line));
        typeLines(line, line);
        EXPECT_TRUE(caretLineShows());
    }
    EXPECT_EQ(bar->frame().height(), OVTextInputView::MAX_TEXT_VIEW_HEIGHT) << "from " << emptyHeight;
    EXPECT_GT(textView->contentSize().height, textView->bounds().height() + 3 * textView->font().lineHeight())
        << "the ten lines are taller than the bar";

    // A long paste, then a line feed and one letter: each time the end of the text shows.
    ASSERT_TRUE(pf::test::typeText(*window, longText(3000)));
    settle(0.2);
    EXPECT_TRUE(caretLineShows()) << "after the paste";
    ASSERT_TRUE(pf::test::pressKey(*window, pf::UIKey::returnKey));
    settle(0.2);
    EXPECT_TRUE(caretLineShows()) << "after the line feed";
    EXPECT_EQ(inkInTheLastShownLine(), 0) << "the new line is empty";
    ASSERT_TRUE(pf::test::typeText(*window, "Z"));
    settle(0.2);
    EXPECT_TRUE(caretLineShows()) << "after the letter";
    EXPECT_GT(inkInTheLastShownLine(), 10) << "the letter typed shows in the bar";
}

// The bar holds up to OVEmojiTextField::kMaxTextLength characters (longer on one line than
// the text layout can count). A paste of a million characters is not taken and says so in one
// warning line; a paste of as many as the bar holds is taken whole, the bar shows its end, and
// its last shown line is a line of text, not glyphs drawn over each other. One letter more is
// refused in one more line; after a backspace it is taken.
TEST_F(GrowingBarTest, aPasteUpToTheBarsBoundShowsItsLastLineAsTextAndOneBeyondItIsRefusedInOneLine) {
    pf::test::LogCapture logs;
    const auto refusals = [&] {
        std::vector<std::string> said;
        for (const auto& message : logs.messages()) {
            if (message.find("The answer bar holds at most 524288 characters") != std::string::npos) {
                said.push_back(message);
            }
        }
        return said;
    };
    pf::test::typeText(*window, longText(1'000'000));
    settle(0.2);
    EXPECT_EQ(textView->text(), "");
    ASSERT_EQ(refusals().size(), 1u) << ::testing::PrintToString(logs.messages());
    EXPECT_NE(refusals()[0].find("an edit of 1000000 characters"), std::string::npos) << refusals()[0];

    const std::string text = longText(OVEmojiTextField::kMaxTextLength);
    ASSERT_TRUE(pf::test::typeText(*window, text));
    settle(0.2);
    EXPECT_EQ(textView->text().size(), text.size());
    EXPECT_TRUE(caretLineShows());
    // About 40 characters a line.
    EXPECT_GT(textView->contentSize().height,
              static_cast<double>(OVEmojiTextField::kMaxTextLength) / 50 * textView->font().lineHeight());
    const pf::Rect view = inWindow(*textView);
    // The samples inkInTheLastShownLine takes.
    const double samples = (textView->font().lineHeight() - 4) * 2 * (view.width() - 8) * 2;
    const int ink = inkInTheLastShownLine();
    EXPECT_GT(ink, 10) << "the last line shows text";
    EXPECT_LT(ink, samples * 0.4) << "lines of text, not glyphs drawn over each other";
    EXPECT_EQ(refusals().size(), 1u);

    pf::test::typeText(*window, "Z");
    settle(0.2);
    EXPECT_EQ(textView->text(), text);
    EXPECT_EQ(refusals().size(), 2u);
    ASSERT_TRUE(pf::test::pressKey(*window, pf::UIKey::backspace));
    ASSERT_TRUE(pf::test::typeText(*window, "Z"));
    settle(0.2);
    EXPECT_EQ(textView->text(), text.substr(0, text.size() - 1) + "Z");
    EXPECT_EQ(refusals().size(), 2u);
}

// Past its greatest height the bar's text scrolls back and forth under the wheel and a finger,
// within its ends.
TEST_F(GrowingBarTest, theWheelAndADragScrollTheBarsText) {
    typeLines(1, 10);
    const pf::CGFloat end = textView->contentOffset().y;
    ASSERT_GT(end, 40) << "the caret's line scrolled into view";
    ASSERT_EQ(end, textView->maximumContentOffset().y);
    const pf::Point middle = inWindow(*textView).mid();

    // The wheel: a notch up moves the text down by its amount; a long turn stops at the top.
    ASSERT_TRUE(pf::test::scrollWheel(*window, middle, {0, -30}));
    EXPECT_EQ(textView->contentOffset().y, end - 30);
    ASSERT_TRUE(pf::test::scrollWheel(*window, middle, {0, -1000}));
    EXPECT_EQ(textView->contentOffset().y, textView->minimumContentOffset().y);
    settle(0.5);
    EXPECT_GT(inkInTheLastShownLine(), 10) << "a middle line shows at the bottom";
    ASSERT_TRUE(pf::test::scrollWheel(*window, middle, {0, 1000}));
    EXPECT_EQ(textView->contentOffset().y, end);

    // A finger down moves the text down with it, towards the first lines.
    auto dragBy = [&](pf::CGFloat dy) {
        std::vector<pf::Point> points;
        for (int i = 0; i <= 8; ++i) {
            points.push_back({middle.x, middle.y - dy / 2 + dy * i / 8});
        }
        pf::test::dragThrough(*window, points);
        // Pulled past an end, the text comes back to it over a few seconds.
        settle(6);
    };
    dragBy(40);
    const pf::CGFloat dragged = textView->contentOffset().y;
    EXPECT_LT(dragged, end - 20) << "the text followed the finger down";
    EXPECT_GE(dragged, textView->minimumContentOffset().y);
    // From near the view's bottom to near its top: further than the text has left.
    dragBy(-(textView->bounds().height() - 20));
    EXPECT_EQ(textView->contentOffset().y, end) << "a long drag up stops at the text's end";
    EXPECT_TRUE(textView->isFirstResponder()) << "the drag leaves the bar editing";
}

}  // namespace
