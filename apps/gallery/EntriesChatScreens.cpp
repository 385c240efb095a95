// Entries of the chat's other screens: the privacy popover, the full-screen image viewer and
// a frame of the confetti effect, each over a stored conversation.
#include "Merrow/bubbles/OVBubbleViewController.hpp"
#include "Merrow/bubbles/OVStandardBubbleCell.hpp"
#include "Merrow/photo/OVAnimatedImageView.hpp"
#include "apps/gallery/GalleryArt.hpp"
#include "apps/gallery/GalleryChat.hpp"
#include "apps/gallery/GalleryEntries.hpp"
#include "apps/gallery/GallerySupport.hpp"

namespace gallery {

namespace {

// The question is appended with true and the answer with false, so they show as the bot's and the
// user's messages. They are stamped 20 seconds apart, in order. The conversation is complete
// before showConversation runs, because the answer's bubble is then looked up in the window.
void privacyPopover(Stage& stage) {
    auto conversation = storedConversation("privacy");
    append(conversation, OVMessageContent::text("What is your date of birth?"), true, kConversationStart);
    append(conversation, OVMessageContent::text("12 March 1990"), false, kConversationStart + 20);
    auto screen = showConversation(stage, conversation);
    // Position alone tells the answer from the question: a cell's frame is relative to its
    // superview, and the first bubble starts above 60 points. Changing the texts or adding a
    // message ahead of them can change which cell matches.
    auto answer = findView<OVStandardBubbleCell>(
        stage.window(), [](const OVStandardBubbleCell& cell) { return cell.frame().minY() > 60; });
    if (!answer) {
        pf::fatal("the conversation shows no answer bubble");
    }
    // The controller's handler is called directly, with no touch on the bubble; the answer's
    // content view goes along as the view the popover belongs to.
    screen->bubbleController->gprdPressed(
        "Your date of birth is kept on this phone and used only to adapt the advice to your age.",
        answer->contentView());
    stage.settle(1);
}

void imageViewer(Stage& stage) {
    auto conversation = storedConversation("viewer");
    append(conversation, OVMessageContent::text("Here is the view from the top of the hill:"), true,
           kConversationStart);
    append(conversation, OVMessageContent::image(OVImage::image(art::landscape(240, 180))), true,
           kConversationStart + 1);
    showConversation(stage, conversation);
    // Both conditions matter: the view must already hold its image, and the width above 100 points
    // skips small image views.
    auto thumbnail = findView<OVAnimatedImageView>(stage.window(), [](const OVAnimatedImageView& view) {
        return view.image().has_value() && view.bounds().width() > 100;
    });
    if (!thumbnail) {
        pf::fatal("the conversation shows no image bubble");
    }
    thumbnail->handleTap();
    stage.settle(1);
}

void confetti(Stage& stage) {
    auto conversation = storedConversation("confetti");
    append(conversation, OVMessageContent::text("You ran 10 km this week, your best week so far!"), true,
           kConversationStart, std::string("confetti"));
    // The nullptr means no input under the conversation; it is written out only to reach the last
    // argument. No settle follows, so the frame is the one showConversation leaves.
    showConversation(stage, conversation, nullptr, 1.2);
}

}  // namespace

void addChatScreenEntries(std::vector<Entry>& entries) {
    entries.push_back({"privacy_popover", "The privacy popover over an answer", privacyPopover, {}});
    entries.push_back(
        {"image_viewer", "The full-screen image viewer opened from an image bubble", imageViewer, {}});
    entries.push_back({"confetti", "A frame of the confetti effect", confetti, {}});
}

}  // namespace gallery
