// Entries of the chat's inputs, each on the conversation screen under the question it
// answers: yes/no, the typed-text bars, the date keyboard, the number, distance and duration
// wheels, the list, collection and tag drawer pickers in their drawer positions and the photo
// keyboard, all made by the input-object factory that the SDK installs.
#include "Merrow/chatinputs/OVSendOptionViewController.hpp"
#include "Merrow/chatinputs/OVTextInputView.hpp"
#include "Merrow/content/OVSimpleObject.hpp"
#include "Merrow/inputcontract/InputObjectFactory.hpp"
#include "Merrow/inputcontract/OVDateInputMode.hpp"
#include "Merrow/pickers/OVDrawerContainerController.hpp"
#include "apps/gallery/GalleryArt.hpp"
#include "apps/gallery/GalleryChat.hpp"
#include "apps/gallery/GalleryEntries.hpp"
#include "apps/gallery/GallerySupport.hpp"
#include "platform/testkit/ui/TextInputDriver.hpp"
#include "platform/ui/core/UITextView.hpp"

namespace gallery {

namespace {

using Items = InputObjectFactory::Items;

// Looked up at each call and not kept in a static, so the factory has to be installed only by the
// time an entry runs, not when the program loads.
InputObjectFactory& factory() {
    return InputObjectFactory::required();
}

// The conversation screen with a bot question and `input` under it.
std::shared_ptr<OVChatMessageViewController> ask(Stage& stage, const std::string& question,
                                                 std::shared_ptr<OVInputType> input) {
    // The greeting and the question are stored before the screen is shown, the question two
    // seconds later so that it follows in time. The input is moved into the screen. The screen is
    // returned for entries that go on working with it, as sendOptions does; the others can ignore
    // it.
    auto conversation = storedConversation("inputs");
    append(conversation, OVMessageContent::text("Hello Ada, a few questions for you."), true,
           kConversationStart);
    append(conversation, OVMessageContent::text(question), true, kConversationStart + 2);
    return showConversation(stage, conversation, std::move(input));
}

// Each title serves as both id and title, so the titles in one list should differ from each other.
// The order of the list is kept.
Items words(const std::vector<std::string>& titles) {
    Items items;
    for (const auto& title : titles) {
        items.push_back(std::make_shared<OVSimpleObject>(title, title));
    }
    return items;
}

// Shared by the list and the tag drawers, so their pictures differ by the picker and not by its
// content. The twelve items give the drawers something to reveal as they open.
Items sports() {
    return words({"Running", "Cycling", "Swimming", "Climbing", "Rowing", "Tennis", "Football", "Yoga",
                  "Boxing", "Skiing", "Surfing", "Golf"});
}

// Works only once ask has shown a picker, because the drawer is searched for from the window's
// root controller. An input without a drawer ends in the fatal error. The move is made without
// animation, and the stage then settles so that the layout reaches its final place.
void moveDrawer(Stage& stage, OVDrawerPosition position) {
    auto drawer = findController<OVDrawerContainerController>(stage.window()->rootViewController());
    if (!drawer) {
        pf::fatal("the conversation screen has no drawer");
    }
    drawer->setDrawerPosition(position, false);
    stage.settle(1);
}

// The ids "yes" and "no" are kept apart from the titles on the buttons, so the wording can change
// without touching the ids.
void yesNo(Stage& stage) {
    ask(stage, "Shall I remind you tomorrow?",
        factory().booleanInputKeyboard(std::make_shared<OVSimpleObject>("yes", "Yes"),
                                       std::make_shared<OVSimpleObject>("no", "No")));
}

void validatedBar(Stage& stage) {
    // E-mail is named twice for two separate jobs: the condition checks the answer, and the mode
    // sets up the field for typing one. Changing the kind of answer means changing both.
    ask(stage, "What is your e-mail address?",
        factory().textInputKeyboard(OVTextFieldType::textField({OVValidationCondition::isEmail()}),
                                    OVTextFieldModeChoice::email(false), std::string("Your e-mail")));
}

void growingBar(Stage& stage) {
    auto screen =
        ask(stage, "Anything else you want to tell me?",
            factory().textInputKeyboard(OVTextFieldType::textView(), OVTextFieldModeChoice::standardText(),
                                        std::string("Write a message")));
    // The bar's own text view (the bubbles' texts are text views too).
    auto bar = findView<OVTextInputView>(stage.window());
    // Two things can be absent: the bar itself, and the text view it points to. Both are checked
    // before the pointer is followed below.
    if (!bar || !bar->textInput) {
        pf::fatal("the growing bar shows no text view");
    }
    auto& view = *bar->textInput;
    // Focus comes first, then the typing. The two line breaks make three lines of text, which is
    // what makes the bar grow beyond its one-line height.
    view.becomeFirstResponder();
    pf::test::type(view, "I ran 5 km this morning,\nthen swam for half an hour.\nTomorrow: rest.");
    stage.settle(1);
}

void sendOptions(Stage& stage) {
    auto screen =
        ask(stage, "Anything else you want to tell me?",
            factory().textInputKeyboard(OVTextFieldType::textView(), OVTextFieldModeChoice::standardText(),
                                        std::string("Write a message")));
    // The sheet is presented straight from the conversation screen, without a press on the
    // composer and without animation. The generic lambda accepts whatever option type the
    // controller passes and drops it.
    screen->present(OVSendOptionViewController::controller([](const auto&) {}), false);
    stage.settle(1);
}

// The keyboard opens on the conversation's own start time, not on today, so the picture does not
// change from day to day. The two optional arguments are left unset.
void date(Stage& stage) {
    ask(stage, "When is your birthday?",
        factory().dateInputKeyboard(OVDateInputMode::date, pf::Date(kConversationStart), std::nullopt,
                                    std::nullopt));
}

// The wheel starts at 2 in a range from 0 to 12, in steps of 1. Singular and plural units are
// given separately, as "cups" cannot be derived from "cup" in every language.
void number(Stage& stage) {
    ask(stage, "How many cups of coffee a day?",
        factory().customNumberInputKeyboard(2, 0, 12, 1, "cup", std::string("cups")));
}

void distance(Stage& stage) {
    ask(stage, "How far did you run today?",
        factory().distanceInputKeyboard(ov::DistanceMode::kmMeter(100, 10), 5200));
}

void duration(Stage& stage) {
    // The duration is in seconds: 7.5 * 3600 is 27000, that is 7 hours and 30 minutes.
    ask(stage, "How long did you sleep?", factory().durationInputKeyboard(7.5 * 3600, 24, false));
}

// Leaves the drawer where the picker first puts it. listOpen and listCollapsed start from this
// same screen and then move the drawer, so a change here shows in all three entries.
void list(Stage& stage) {
    ask(stage, "Which sports do you do?",
        factory().basicInputPickerController(sports(), false, OVBasicInputLayoutMode::list(true)));
}

void listOpen(Stage& stage) {
    list(stage);
    moveDrawer(stage, OVDrawerPosition::open);
}

void listCollapsed(Stage& stage) {
    list(stage);
    moveDrawer(stage, OVDrawerPosition::collapsed);
}

void collection(Stage& stage) {
    Items items;
    const char* names[] = {"Mountains", "Sea", "Forest", "City"};
    // The bound is written by hand and must match the number of names above; a name added there
    // also needs a higher bound here. Each item gets its own 120 by 90 picture.
    for (int i = 0; i < 4; ++i) {
        items.push_back(
            std::make_shared<OVSimpleObject>(names[i], names[i], std::nullopt, art::landscape(120, 90)));
    }
    ask(stage, "Where would you rather be?",
        factory().basicInputPickerController(items, false, OVBasicInputLayoutMode::collection()));
}

// The picker has to be on screen before the drawer can be found, so collection runs first.
void collectionClosed(Stage& stage) {
    collection(stage);
    moveDrawer(stage, OVDrawerPosition::closed);
}

// The base of the three tag entries, as list is for the list drawer.
void tags(Stage& stage) {
    ask(stage, "Pick the sports you like",
        factory().customTagPickerViewController(sports(), true, std::string("Add a sport")));
}

void tagsOpen(Stage& stage) {
    tags(stage);
    moveDrawer(stage, OVDrawerPosition::open);
}

// The move to collapsed is requested as in listCollapsed, but the tag drawer does not stay there:
// after settling it is back at partly revealed. The entry records that difference between the two
// pickers.
void tagsCollapsed(Stage& stage) {
    tags(stage);
    moveDrawer(stage, OVDrawerPosition::collapsed);
}

void photo(Stage& stage) {
    ask(stage, "Send me a picture of your run", factory().photoInputKeyboard(300, std::string("No picture")));
}

}  // namespace

// Entries that share a picker stand next to each other, the starting position first and the moved
// drawers after it, so they can be compared in order.
void addInputEntries(std::vector<Entry>& entries) {
    entries.push_back({"input_yes_no", "The yes/no keyboard", yesNo, {}});
    entries.push_back(
        {"input_text_validated", "The one-line bar of an e-mail answer, validated", validatedBar, {}});
    entries.push_back({"input_text_growing", "The growing bar with three lines typed", growingBar, {}});
    entries.push_back({"input_send_options", "The composer's send-options sheet", sendOptions, {}});
    entries.push_back({"input_date", "The date keyboard", date, {}});
    entries.push_back({"input_number", "The number wheel with its unit", number, {}});
    entries.push_back({"input_distance", "The distance wheels", distance, {}});
    entries.push_back({"input_duration", "The duration wheels", duration, {}});
    entries.push_back({"input_list", "The list drawer picker with search, partly revealed", list, {}});
    entries.push_back({"input_list_open", "The list drawer picker, open", listOpen, {}});
    entries.push_back({"input_list_collapsed", "The list drawer picker, collapsed", listCollapsed, {}});
    entries.push_back({"input_collection", "The collection drawer picker", collection, {}});
    entries.push_back(
        {"input_collection_closed", "The collection drawer picker, closed", collectionClosed, {}});
    entries.push_back({"input_tags", "The tag drawer picker", tags, {}});
    entries.push_back({"input_tags_open", "The tag drawer picker, open", tagsOpen, {}});
    entries.push_back({"input_tags_collapsed",
                       "The tag drawer picker after a move to collapsed, back at partly revealed",
                       tagsCollapsed,
                       {}});
    entries.push_back({"input_photo", "The photo keyboard", photo, {}});
}

}  // namespace gallery
