// Entries of the conversation screen: the sample bot "welcome" played through the entry point
// at several moments, and stored conversations that show every kind of bubble.
#include "Merrow/chatinputs/OVTextFieldInputView.hpp"
#include "Merrow/chatinputs/OVTextInputView.hpp"
#include "Merrow/chatscreen/OVChatMessageViewController.hpp"
#include "Merrow/engine/OVManager.hpp"
#include "Merrow/storemodel/OVChatConversation.hpp"
#include "Merrow/storemodel/OVChatMessage.hpp"
#include "Merrow/storemodel/WorkflowManager.hpp"
#include "apps/gallery/GalleryArt.hpp"
#include "apps/gallery/GalleryChat.hpp"
#include "apps/gallery/GalleryEntries.hpp"
#include "apps/gallery/GallerySupport.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/testkit/ui/TextInputDriver.hpp"
#include "platform/ui/core/UITextField.hpp"
#include "platform/ui/core/UITextView.hpp"

namespace gallery {

namespace {

// The welcome bot until `done` holds; a bot that never gets there is a programming error.
void playUntil(Stage& stage, const std::function<bool()>& done, const char* what) {
    // The wait is bounded by 120, and `what` names the moment that was missed, so a stuck bot is
    // reported instead of being shown in the wrong state.
    if (!stage.settleUntil(done, 120)) {
        pf::fatal(std::string("the welcome bot never reached ") + what);
    }
}

// Types `text` in whatever typed-text bar the screen shows and sends it.
void answerTyped(Stage& stage, const std::string& text) {
    // The form field is looked for first and the plain text bar only when there is none. The
    // caller must have waited until an input is up, since having neither is fatal.
    if (auto field = findView<OVTextFieldInputView>(stage.window())) {
        // The form field trims the first insertion into its empty field.
        pf::test::type(*field->textInput, "x" + text);
        // Removes the leading "x" again: for "Ada" the field holds "xAda" and then "Ada". Because
        // the "x" came first, a space at the start of `text` is not at the edge of that first
        // insertion.
        pf::test::replace(*field->textInput, pf::Range{0, 1}, "");
        pf::test::tapButton(field->sendButton);
    } else if (auto bar = findView<OVTextInputView>(stage.window())) {
        pf::test::type(*bar->textInput, text);
        pf::test::tapButton(bar->sendButton);
    } else {
        pf::fatal("the screen shows no text bar");
    }
}

// Waits a fixed short time and not for a condition, because the moment wanted lies before the
// first question. A longer wait could let the bot move on to its next message.
void welcomeTyping(Stage& stage) {
    auto screen = openWelcome(stage);
    stage.settle(0.5);
}

// The screen having a keyboard input is the sign that the bot has finished its opening messages
// and waits for an answer. The stage then runs on for 1 more before the entry is shown.
void welcomeName(Stage& stage) {
    auto screen = openWelcome(stage);
    playUntil(
        stage, [&] { return screen->currentKeyboardInput != nullptr; }, "the name question");
    stage.settle(1);
}

// The mood question after the name `name`, which the bot's question repeats.
void welcomeMood(Stage& stage, const std::string& name) {
    // The name question has to be reached first, as in welcomeName, because answerTyped needs its
    // text bar on screen.
    auto screen = openWelcome(stage);
    playUntil(
        stage, [&] { return screen->currentKeyboardInput != nullptr; }, "the name question");
    stage.settle(1);
    answerTyped(stage, name);
    // The mood question offers choices, so a pulley detail controller counts as reaching it just
    // as a keyboard input does.
    playUntil(
        stage,
        [&] { return screen->currentKeyboardInput != nullptr || screen->currentPulleyDetailController; },
        "the mood question");
    stage.settle(1);
}

// The flag after each content tells the sides apart: true for the bot, false for the user. Times
// are seconds from one fixed start, so the entry does not depend on the current clock. The jump to
// start + 3 * 3600 puts the second part 10800 seconds, three hours, after the start, which gives
// the hour headers something to separate. The long reply is there to wrap over several lines.
void history(Stage& stage) {
    auto conversation = storedConversation("history");
    const double start = kConversationStart;
    append(conversation, OVMessageContent::text("Hello! I am the Merrow sample bot."), true, start);
    append(conversation, OVMessageContent::text("What should I call you?"), true, start + 2);
    append(conversation, OVMessageContent::text("Ada"), false, start + 30);
    append(conversation,
           OVMessageContent::text("Nice to meet you, Ada. I can help you plan your week, keep track of your "
                                  "runs and remind you of the things that matter."),
           true, start + 32);
    append(conversation, OVMessageContent::text("Sounds good. Let's start with the runs, please."), false,
           start + 3 * 3600);
    append(conversation, OVMessageContent::text("Great choice!"), true, start + 3 * 3600 + 5);
    append(conversation, OVMessageContent::text("How far did you run today?"), true, start + 3 * 3600 + 7);
    showConversation(stage, conversation);
}

// The picture is drawn in code at 240 by 180 and handed over as an image, while the web bubble
// gets only an address. The parse result is dereferenced unchecked, so the literal must stay a
// valid URL.
void media(Stage& stage) {
    auto conversation = storedConversation("media");
    const double start = kConversationStart;
    append(conversation, OVMessageContent::text("Here is the view from the top of the hill:"), true, start);
    append(conversation, OVMessageContent::image(OVImage::image(art::landscape(240, 180))), true, start + 1);
    append(conversation, OVMessageContent::text("Lovely!"), false, start + 20);
    append(conversation,
           OVMessageContent(OVMessageContent::Web{*pf::Url::parse("https://bots.example.com/page")}), true,
           start + 25);
    showConversation(stage, conversation);
}

// The GIF is stored as an address, not as image data, so its frames have to be loaded from there
// once the conversation is shown. As with the web bubble, the literal must parse.
void gif(Stage& stage) {
    auto conversation = storedConversation("gif");
    append(conversation, OVMessageContent::text("Good morning! Here is today's sunrise:"), true,
           kConversationStart);
    append(conversation,
           OVMessageContent(OVMessageContent::Gif{*pf::Url::parse("https://bots.example.com/sunrise.gif")}),
           true, kConversationStart + 1);
    showConversation(stage, conversation);
}

void errorAndEnd(Stage& stage) {
    auto conversation = storedConversation("ending");
    const double start = kConversationStart;
    append(conversation, OVMessageContent::text("Which topic shall we talk about?"), true, start);
    // The message that append returns goes straight to markFailed, so the error belongs to the
    // user's answer "History" and not to the bot's question before it.
    markFailed(append(conversation, OVMessageContent::text("History"), false, start + 10),
               "The answer could not be sent.");
    append(conversation, OVMessageContent::text("Thanks for chatting with me. See you soon!"), true,
           start + 20);
    // Placed last, one second after the farewell, so that the end-of-bot button closes the
    // conversation.
    append(conversation,
           OVMessageContent(OVMessageContent::EndBot{"The conversation is over", "Start again"}), true,
           start + 21);
    showConversation(stage, conversation);
}

}  // namespace

// Adds to the end of the caller's list and keeps what it already holds. Each entry pairs a name
// and a description with a function that is given the stage; the functions build their own screen,
// so entries do not rely on one another's order. welcomeMood also takes a name, so its two entries
// wrap it in lambdas that fix that argument.
void addChatEntries(std::vector<Entry>& entries) {
    entries.push_back({"chat_welcome_typing",
                       "The sample bot \"welcome\" just opened: the bot is typing",
                       welcomeTyping,
                       {}});
    entries.push_back(
        {"chat_welcome_name", "The sample bot asks for a name in the one-line text bar", welcomeName, {}});
    entries.push_back({"chat_welcome_mood",
                       "After the answer \"Ada\": the mood question with its choice buttons",
                       [](Stage& stage) { welcomeMood(stage, "Ada"); },
                       {}});
    entries.push_back({"chat_welcome_emoji",
                       "Emoji as the name: colour emoji in the user's bubble and in the bot's question",
                       [](Stage& stage) {
                           // Two emoji with a space between them go through the same typing path
                           // as "Ada". welcomeMood has already settled for 1 after the mood
                           // question's input appeared, so with the 4 below the picture comes 5
                           // after it.
                           welcomeMood(stage, "\U0001F642 \U0001F600");
                           // Until the bot's question that repeats the name is shown.
                           stage.settle(4);
                       },
                       {}});
    entries.push_back(
        {"chat_history",
         "A stored conversation: hour headers, avatar, bot and user texts of one and several lines",
         history,
         {}});
    entries.push_back({"chat_media", "An image bubble and a web bubble", media, {}});
    entries.push_back({"chat_gif", "A GIF bubble on its first frame", gif, {}});
    entries.push_back({"chat_error_end",
                       "An error bubble with its retry marker and the end-of-bot button",
                       errorAndEnd,
                       {}});
}

}  // namespace gallery
