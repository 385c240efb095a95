/*
 * Checks how a chat message with linked input records turns into the input shown on the
 * conversation screen. A message first yields an input type value from messageInputType(), and
 * inputType() on that value then builds the input through a factory which records the call as
 * text. The large table compares that text and the layout mode for single links, unknown types and
 * messages with several links. The two later tests stop at the intermediate value and look at its
 * fields, for the skip text of a picture and for dates that depend on the clock.
 */
#include "Merrow/storemodel/tests/InputFixture.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/Clock.hpp"
#include "platform/testkit/CaptureSinks.hpp"

namespace ov::test {
namespace {

// Which input the conversation screen builds for a message, through the recording factory.
class MessageInputType : public InputTest {
protected:
    // The value is pasted into the JSON unquoted, so valued("Yes", "true") stores {"value":true},
    // a boolean; a string value would have to bring its own quotes. The id is set to the title so
    // that expected texts such as Yes:Yes can be written out in advance.
    static std::shared_ptr<OVChatInputOption> valued(const char* title, const char* value) {
        auto o = option(title, std::string(R"({"value":)") + value + "}");
        o->setId(title);
        return o;
    }

    // The default width equals the record's own default, so picture(true) stands for a picture
    // whose width was left alone.
    static std::shared_ptr<OVChatInputPicture> picture(bool canSkip, std::int64_t width = 500) {
        auto input = std::make_shared<OVChatInputPicture>();
        input->setCanSkip(canSkip);
        input->setMaxPictureWidth(width);
        return input;
    }
    static std::shared_ptr<OVChatInputKeyboard> keyboard(std::string type, bool prediction = false) {
        auto input = std::make_shared<OVChatInputKeyboard>();
        input->setType(std::move(type));
        input->setUsePrediction(prediction);
        input->setPlaceholder("Type here");
        return input;
    }
    // The placeholder never appears in the recorded factory calls for dates, though the DatePicker
    // value still carries it, as the last test shows.
    static std::shared_ptr<OVChatInputDate> date(bool past, bool future, std::int64_t offset) {
        auto input = std::make_shared<OVChatInputDate>();
        input->setType("birthdate");
        input->setAllowPastDates(past);
        input->setAllowFutureDates(future);
        input->setStartDateOffsetInDays(offset);
        input->setPlaceholder("not shown");
        return input;
    }
    // Unit and placeholder are set for each number type, so the table also shows which inputs drop
    // them: the wheel takes the unit, the typed field takes the placeholder, and duration and
    // altitude take neither.
    static std::shared_ptr<OVChatInputNumber> number(std::string type, std::int64_t min, std::int64_t max,
                                                     std::int64_t step, bool useKeyboard) {
        auto input = std::make_shared<OVChatInputNumber>();
        input->setType(std::move(type));
        input->setMin(min);
        input->setMax(max);
        input->setStep(step);
        input->setUnit("kg");
        input->setUseKeyboard(useKeyboard);
        input->setPlaceholder("How much?");
        return input;
    }
    // Uses the same two options whatever the type, so a difference in what gets built comes from
    // the type string.
    static std::shared_ptr<OVChatInputChoice> choice(std::string type) {
        auto input = std::make_shared<OVChatInputChoice>();
        input->setType(std::move(type));
        input->setPlaceholder("Search");
        input->options().append({valued("Yes", "true"), valued("No", "false")});
        return input;
    }
    // Fills in both the delay and the button options, so autoDisplay alone decides between them:
    // when true the recorded call carries the 1.5 delay, when false it carries the titles Open and
    // Later.
    static std::shared_ptr<OVChatInputCustomController> controller(bool autoDisplay) {
        auto input = std::make_shared<OVChatInputCustomController>();
        input->setControllerId("Scan");
        input->setAutoDisplay(autoDisplay);
        input->setDisplayAfter(1.5);
        input->setCanSkip(true);
        input->options().append({valued("Open", "true"), valued("Later", "false")});
        return input;
    }

    // The input object the message's input type builds, as the factory recorded it ("none"
    // when nothing is built), with its layout mode.
    std::pair<std::string, std::optional<OVInputLayoutMode>> built(const OVChatMessage& message) {
        // The recorded calls pile up, so they are cleared first. Otherwise last() could return the
        // call of an earlier message, and the check for an empty list below would fail.
        factory->calls.clear();
        auto input = message.messageInputType().inputType();
        if (!input) {
            EXPECT_TRUE(factory->calls.empty());
            return {"none", std::nullopt};
        }
        return {factory->last(), input->layoutMode()};
    }
};

TEST_F(MessageInputType, eachLinkedRecordNamesItsInputAndPlace) {
    // Both texts are made once, before the loop, and match because the test clock stands still
    // while the table runs. The offset of 3 days is 3 * 86400 = 259200 seconds.
    const std::string now = RecordingInputFactory::number(pf::Clock::now());
    const std::string inThreeDays = RecordingInputFactory::number(pf::Clock::now() + 3 * 86400);
    // The drawer goes with the buttons, tags and list choices; the other rows that build an input,
    // yes or no included, expect the fixed size.
    const auto fixed = OVInputLayoutMode::fixeSizeKeyboard;
    const auto drawer = OVInputLayoutMode::multipleSizeDrawer;
    struct Case {
        const char* name;
        std::function<void(OVChatMessage&)> link;
        std::string made;
        std::optional<OVInputLayoutMode> mode;
    };
    // Some rows hide a rule. With date(false, false, 3) both bounds are now, yet the start stays
    // three days ahead: it is not pulled back inside them. A duration with a maximum of 0 gets 72
    // and ignores useKeyboard, which turns a customNumber into a text field. Altitude shows
    // meter(5000, 50) whatever the record's 0, 10 and 1 say. Type strings are case sensitive, so
    // "Buttons" builds nothing, while an unknown keyboard type still gives a text view.
    const std::vector<Case> cases = {
        {"nothing", [](OVChatMessage&) {}, "none", std::nullopt},
        {"picture that cannot be skipped", [](OVChatMessage& m) { m.setInputPicture(picture(false)); },
         "OVPhotoInputKeyboard(500, none)", fixed},
        // Without a text of the host, the framework's own skip text.
        {"picture that can be skipped", [](OVChatMessage& m) { m.setInputPicture(picture(true, 800)); },
         "OVPhotoInputKeyboard(800, \"No photo\")", fixed},
        {"date with bounds", [](OVChatMessage& m) { m.setInputDate(date(false, false, 3)); },
         "OVDateInputKeyboard(date, " + inThreeDays + ", " + now + ", " + now + ")", fixed},
        {"date without bounds", [](OVChatMessage& m) { m.setInputDate(date(true, true, 0)); },
         "OVDateInputKeyboard(date, " + now + ", none, none)", fixed},
        {"email keyboard", [](OVChatMessage& m) { m.setInputKeyboard(keyboard("email", true)); },
         "OVTextInputKeyboard(textField[isEmail,isNotEmpty], email+content, \"Type here\")", fixed},
        {"unknown keyboard type", [](OVChatMessage& m) { m.setInputKeyboard(keyboard("")); },
         "OVTextInputKeyboard(textView, standardText, \"Type here\")", fixed},
        {"custom number wheel",
         [](OVChatMessage& m) { m.setInputNumber(number("customNumber", 1, 9, 2, false)); },
         "OVCustomNumberInputKeyboard(0, 1, 9, 2, \"kg\", \"kg\")", fixed},
        {"custom number typed",
         [](OVChatMessage& m) { m.setInputNumber(number("customNumber", 0, 500, 1, true)); },
         "OVTextInputKeyboard(textField[isNotEmpty], decimalPad, \"How much?\")", fixed},
        {"duration", [](OVChatMessage& m) { m.setInputNumber(number("duration", 0, 0, 0, true)); },
         "OVDurationInputKeyboard(0, 72, false)", fixed},
        {"altitude", [](OVChatMessage& m) { m.setInputNumber(number("altitude", 0, 10, 1, false)); },
         "OVDistanceInputKeyboard(meter(5000, 50), 0)", fixed},
        {"yes or no", [](OVChatMessage& m) { m.setInputChoice(choice("boolean")); },
         "OVBooleanInputKeyboard(Yes:Yes, No:No)", fixed},
        {"buttons", [](OVChatMessage& m) { m.setInputChoice(choice("buttons")); },
         "OVBasicInputPickerController([Yes:Yes,No:No], sortAlpha: false, list(showSearch: false))", drawer},
        {"tags", [](OVChatMessage& m) { m.setInputChoice(choice("tags")); },
         "OVCustomTagPickerViewController([Yes:Yes,No:No], sortAlpha: false, \"Search\")", drawer},
        {"list", [](OVChatMessage& m) { m.setInputChoice(choice("list")); },
         "OVCustomTagPickerViewController([Yes:Yes,No:No], sortAlpha: false, \"Search\")", drawer},
        {"unknown choice", [](OVChatMessage& m) { m.setInputChoice(choice("Buttons")); }, "none",
         std::nullopt},
        {"host controller with buttons",
         [](OVChatMessage& m) { m.setInputCustomController(controller(false)); },
         "OVCustomControllerInputKeyboard(\"Scan\", \"Open\", \"Later\")", fixed},
        {"host controller by itself", [](OVChatMessage& m) { m.setInputCustomController(controller(true)); },
         "OVInvisibleCustomControllerInput(\"Scan\", 1.5)", fixed},
        // Several links: controller, choice, number, date, keyboard, then picture.
        {"choice before picture",
         [](OVChatMessage& m) {
             m.setInputPicture(picture(true));
             m.setInputChoice(choice("buttons"));
         },
         "OVBasicInputPickerController([Yes:Yes,No:No], sortAlpha: false, list(showSearch: false))", drawer},
        {"controller before choice",
         [](OVChatMessage& m) {
             m.setInputChoice(choice("buttons"));
             m.setInputCustomController(controller(true));
         },
         "OVInvisibleCustomControllerInput(\"Scan\", 1.5)", fixed},
        {"number before date and keyboard",
         [](OVChatMessage& m) {
             m.setInputKeyboard(keyboard("text"));
             m.setInputDate(date(true, true, 0));
             // A maximum other than 0 is kept, so 5 is passed on here where the earlier duration
             // row with 0 ended up with 72.
             m.setInputNumber(number("duration", 0, 5, 0, true));
         },
         "OVDurationInputKeyboard(0, 5, false)", fixed},
        {"date before keyboard",
         [](OVChatMessage& m) {
             m.setInputKeyboard(keyboard("text"));
             m.setInputDate(date(true, true, 0));
         },
         "OVDateInputKeyboard(date, " + now + ", none, none)", fixed},
        {"keyboard before picture",
         [](OVChatMessage& m) {
             m.setInputPicture(picture(false));
             // A "number" keyboard gives the same non-empty decimal field as a customNumber with
             // useKeyboard; the placeholder is what differs.
             m.setInputKeyboard(keyboard("number"));
         },
         "OVTextInputKeyboard(textField[isNotEmpty], decimalPad, \"Type here\")", fixed},
    };
    // Has to exist before the loop to catch what the cases trace. Exactly one line is expected for
    // the whole table: the unknown choice traces nothing, and the "text" keyboards are outranked
    // by a date or number. Another row with an unknown keyboard type would add a line.
    pf::test::TraceCapture out;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new message for each case, so links from one row cannot influence the priority in the
        // next.
        OVChatMessage message;
        c.link(message);
        const auto [made, mode] = built(message);
        EXPECT_EQ(made, c.made);
        EXPECT_EQ(mode, c.mode);
    }
    // The empty keyboard type is the one that falls back to plain text.
    EXPECT_EQ(out.lines(),
              std::vector<std::string>{"Unexpected error .. type not found !!! text used by default "});
}

TEST_F(MessageInputType, aSkippablePictureTakesTheHostsSkipText) {
    // Puts the host's text in the main bundle before the type is requested; it then replaces the
    // framework's "No photo" seen in the table.
    pf::Bundle::main()->addStrings(pf::Bundle::kDefaultTable, "en",
                                   {{"fakeDatahack.skipMessageWhenPictureIsIgnored", "Not today"}});
    OVChatMessage message;
    message.setInputPicture(picture(true));
    const OVMessageInputType type = message.messageInputType();
    // as() gives null when the value holds another kind, so this assertion has to come before the
    // pointer is used.
    ASSERT_NE(type.as<OVMessageInputType::ImagePicker>(), nullptr);
    EXPECT_EQ(type.as<OVMessageInputType::ImagePicker>()->skipMessage, "Not today");
    EXPECT_EQ(type.as<OVMessageInputType::ImagePicker>()->maxImageWidth, 500);
}

TEST_F(MessageInputType, aDatePickerIsWorkedOutAgainAtEachRequest) {
    OVChatMessage message;
    // Past dates are forbidden and future ones allowed, so there is a minimum but no maximum. The
    // offset of -1 puts the start date at start - 86400, a day before the minimum, and it is left
    // there.
    message.setInputDate(date(false, true, -1));
    const double start = pf::Clock::now();
    auto first = message.messageInputType();
    // Moves time between the two requests: a result remembered from the first would keep its
    // minimum at start, while the second has to give start + 60.
    clock.advance(60);
    auto second = message.messageInputType();
    // Both results stay in named variables while these pointers are in use, since the pointers
    // look into them.
    const auto* a = first.as<OVMessageInputType::DatePicker>();
    const auto* b = second.as<OVMessageInputType::DatePicker>();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->mode, OVDateInputMode::date);
    EXPECT_EQ(a->date->timeIntervalSince1970(), start - 86400);
    EXPECT_EQ(a->minDate->timeIntervalSince1970(), start);
    EXPECT_FALSE(a->maxDate.has_value());
    EXPECT_EQ(a->placeHolder, "not shown");
    EXPECT_EQ(b->minDate->timeIntervalSince1970(), start + 60);
}

}  // namespace
}  // namespace ov::test
