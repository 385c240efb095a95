/*
 * Checks what each kind of input record makes of its bot description and which on-screen input it
 * then asks for. The usual path runs from an OVWMInput through attach to a typed record, from
 * there to a described input type, and finally to inputType(), which calls the recording factory;
 * the text of the factory's last call is compared with the expected one. Params arrive as JSON
 * text, and values that are missing or of the wrong JSON type give way to defaults. Records filled
 * through setters skip that configuration step and so exercise the checks made when the input type
 * is read. The factory and the clock belong to the fixture and keep their state within a test.
 */
#include "Merrow/botmodel/OVInputOption.hpp"
#include "Merrow/botmodel/OVLog.hpp"
#include "Merrow/content/OVSimpleObject.hpp"
#include "Merrow/storemodel/tests/InputFixture.hpp"
#include "platform/runtime/Clock.hpp"
#include "platform/testkit/CaptureSinks.hpp"

#include <set>

namespace ov::test {
namespace {

using InputKinds = InputTest;
using MIT = OVMessageInputType;

// ---- keyboard ----

TEST_F(InputKinds, keyboardRecordsKeepTheTypeAndPredictionAsWritten) {
    struct Case {
        const char* type;
        std::optional<bool> usePrediction;
        const char* description;
    };
    // The record keeps "Email" exactly as written, but its keyboard type falls back to text
    // because the match respects case. A missing prediction reads as false, and the number and
    // text descriptions show no prediction even when it is true.
    const Case cases[] = {
        {"email", true, "email (prediction : true)"},
        {"givenName", std::nullopt, "givenName (prediction : false)"},
        {"number", true, "number"},
        {"Email", true, "text"},
    };
    // The capture must exist before the loop, because the fallback is traced while a keyboard type
    // is read. One expected line for four cases means that the three known types trace nothing.
    pf::test::TraceCapture out;
    for (const auto& c : cases) {
        // The params are valid JSON that no keyboard setting comes from; they are here to show
        // that they change nothing.
        OVWMInput in = input(c.type, R"({"ignored": true})");
        in.usePrediction = c.usePrediction;
        in.canSkip = true;
        auto record = attach<OVChatInputKeyboard>(in);
        EXPECT_EQ(record->type(), c.type);
        EXPECT_EQ(record->usePrediction(), c.usePrediction.value_or(false));
        EXPECT_EQ(record->keyboardType().description(), c.description);
    }
    EXPECT_EQ(out.lines(),
              std::vector<std::string>{"Unexpected error .. type not found !!! text used by default Email"});
}

TEST_F(InputKinds, keyboardTypesRoundTripThroughANewRecord) {
    // Each keyboard type is turned into a record and read back, so toChatInput and keyboardType
    // must stay inverse to each other, prediction included. Text and number take no prediction
    // argument.
    for (const auto& type :
         {OVChatInputKeyboardType::givenName(true), OVChatInputKeyboardType::familyName(false),
          OVChatInputKeyboardType::phoneNumber(true), OVChatInputKeyboardType::email(false),
          OVChatInputKeyboardType::password(true), OVChatInputKeyboardType::text(),
          OVChatInputKeyboardType::number()}) {
        auto record = OVChatInputKeyboard::toChatInput(type);
        EXPECT_EQ(record->keyboardType(), type) << type.description();
        EXPECT_EQ(record->type(), type.rawValue());
        EXPECT_EQ(record->id().size(), 15u);
        // A record made from a keyboard type alone has no bot texts behind it, so the context key,
        // the placeholder with its id and the notice must all be unset.
        EXPECT_FALSE(record->contextKey() || record->placeholder() || record->placeholderId() ||
                     record->gdpr());
    }
}

// ---- date ----

TEST_F(InputKinds, dateParamsAndTheirDefaults) {
    struct Case {
        std::optional<std::string> params;
        bool past, future;
        std::int64_t offset;
    };
    // Text that is not JSON and JSON that is not an object both give the full set of defaults.
    // Types are not converted: "true" and 1 do not count as booleans, "3" does not count as a
    // number, and an offset of 2.5 becomes 0 instead of being rounded to 2 or 3.
    const Case cases[] = {
        {std::nullopt, false, false, 0},
        {"not json", false, false, 0},
        {R"([true])", false, false, 0},
        {R"({"allowPastDates": true})", true, false, 0},
        {R"({"allowPastDates": true, "allowFutureDates": true, "startDateOffsetInDays": -7})", true, true,
         -7},
        {R"({"allowFutureDates": "true", "startDateOffsetInDays": "3"})", false, false, 0},
        {R"({"startDateOffsetInDays": 2.5, "allowPastDates": 1})", false, false, 0},
    };
    for (const auto& c : cases) {
        auto record = attach<OVChatInputDate>(input("birthdate", c.params));
        EXPECT_EQ(record->type(), "birthdate");
        EXPECT_EQ(record->allowPastDates(), c.past) << c.params.value_or("none");
        EXPECT_EQ(record->allowFutureDates(), c.future) << c.params.value_or("none");
        EXPECT_EQ(record->startDateOffsetInDays(), c.offset) << c.params.value_or("none");
    }
}

TEST_F(InputKinds, dateBoundsAreWorkedOutAtEachRead) {
    // With neither flag set, both bounds are the present moment. The offset moves only
    // currentDate, here by 3 * 86400 = 259200 seconds.
    auto bounded = attach<OVChatInputDate>(input("date", R"({"startDateOffsetInDays": 3})"));
    const double start = pf::Clock::now();
    EXPECT_EQ(bounded->minDate()->timeIntervalSince1970(), start);
    EXPECT_EQ(bounded->maxDate()->timeIntervalSince1970(), start);
    EXPECT_EQ(bounded->currentDate().timeIntervalSince1970(), start + 3 * 86400);
    // After one second the same record must report a later minDate. A bound stored when the record
    // was made would still equal start.
    clock.advance(1);
    EXPECT_EQ(bounded->minDate()->timeIntervalSince1970(), start + 1);

    // Allowing past and future dates removes the matching bound altogether, so both optionals are
    // empty instead of holding some far date.
    auto open = attach<OVChatInputDate>(
        input("date", R"({"allowPastDates": true, "allowFutureDates": true, "startDateOffsetInDays": -7})"));
    EXPECT_FALSE(open->minDate().has_value());
    EXPECT_FALSE(open->maxDate().has_value());
    // The extra 1 is the second the clock was advanced above; the offset then goes back 7 * 86400
    // = 604800 seconds.
    EXPECT_EQ(open->currentDate().timeIntervalSince1970(), start + 1 - 7 * 86400);
}

// ---- picture ----

TEST_F(InputKinds, pictureParamsAndTheirDefaults) {
    struct Case {
        std::optional<bool> canSkip;
        std::optional<std::string> params;
        bool skip, front;
    };
    // canSkip comes from the input itself and isFront from its params, so the last row keeps
    // canSkip true although its params are an array and isFront falls back to false. The text
    // "yes" is not taken as a boolean.
    const Case cases[] = {
        {std::nullopt, std::nullopt, false, false},
        {true, R"({"isFront": true})", true, true},
        {false, R"({"isFront": "yes"})", false, false},
        {true, "[1]", true, false},
    };
    for (const auto& c : cases) {
        OVWMInput in = input("picture", c.params);
        in.canSkip = c.canSkip;
        auto record = attach<OVChatInputPicture>(in);
        EXPECT_EQ(record->canSkip(), c.skip);
        EXPECT_EQ(record->isFront(), c.front);
        // The width is the same in each row, whatever the params hold.
        EXPECT_EQ(record->maxPictureWidth(), 500);
    }
}

// ---- number ----

TEST_F(InputKinds, customNumbersUseTheKeyboardForLargeOrBrokenRanges) {
    struct Case {
        const char* params;
        bool useKeyboard;
    };
    // The number of values is (max - min) / step + 1 with whole division, and up to 50 of them
    // make a wheel. From 0 to 149 by 3 gives 49 + 1 = 50, with 147 as the last value, while 150
    // gives 51. A missing, zero or negative step, reversed bounds and non-whole values choose the
    // keyboard, but 0.0 counts as the whole number 0. The range from the lowest to the highest
    // 64-bit value stays with the keyboard even at the huge step that would give 3 values, since
    // its span does not fit a signed 64-bit integer.
    const Case cases[] = {
        {R"({"min": 0, "max": 100, "step": 2})", true},  // 51 values
        {R"({"min": 0, "max": 98, "step": 2})", false},  // 50 values
        {R"({"min": 0, "max": 149, "step": 3})", false},
        {R"({"min": 0, "max": 150, "step": 3})", true},
        {R"({"min": 1, "max": 10})", true},
        {R"({"min": 1, "max": 10, "step": 0})", true},
        {R"({"min": 0, "max": 10, "step": -1})", true},
        {R"({"min": 10, "max": 0, "step": 1})", true},
        {R"({"min": "0", "max": 10, "step": 1})", true},
        {R"({"min": 0, "max": 10.5, "step": 1})", true},
        {R"({"min": 0.0, "max": 10, "step": 1})", false},
        {R"({"min": -9223372036854775808, "max": 9223372036854775807, "step": 1})", true},
        {R"({"min": -9223372036854775808, "max": 9223372036854775807, "step": 9223372036854775807})", true},
        {R"({"min": 0, "max": 9223372036854775807, "step": 1})", true},
        {"", true},
    };
    for (const auto& c : cases) {
        // The choice is made while the record is configured and read back here as a stored
        // setting.
        EXPECT_EQ(attach<OVChatInputNumber>(input("customNumber", c.params))->useKeyboard(), c.useKeyboard)
            << c.params;
    }
}

TEST_F(InputKinds, numberRecordsCopyTheirSettingsAndResolveTheUnit) {
    // From 1 to 9 by 2 there are five values, few enough for a wheel. The unit is given as a text
    // id and resolved for the conversation's language, so the French record holds "an" where an
    // English one holds "year".
    OVWMInput in = input("customNumber", R"({"min": 1, "max": 9, "step": 2, "showSeconds": true,
                                             "unitId": "ls-unit"})");
    in.placeholderId = "ab-ph";
    auto record = attach<OVChatInputNumber>(in, "fr");
    EXPECT_EQ(record->type(), "customNumber");
    EXPECT_EQ(record->min(), 1);
    EXPECT_EQ(record->max(), 9);
    EXPECT_EQ(record->step(), 2);
    EXPECT_TRUE(record->showSeconds());
    EXPECT_FALSE(record->useKeyboard());
    EXPECT_EQ(record->unit(), "an");
    // An id without a text and an id that is not a string both leave the unit unset; neither stops
    // the record from being made.
    EXPECT_EQ(attach<OVChatInputNumber>(input("customNumber", R"({"unitId": "ls-missing"})"))->unit(),
              std::nullopt);
    EXPECT_EQ(attach<OVChatInputNumber>(input("customNumber", R"({"unitId": 3})"))->unit(), std::nullopt);
}

TEST_F(InputKinds, eachNumberTypeBuildsItsInput) {
    struct Case {
        const char* type;
        const char* params;
        const char* kind;
        const char* made;
    };
    // A duration without max offers 72 hours, and a max of exactly 1000 still passes unchanged.
    // For custom numbers a resolved unit fills both unit arguments and a missing one gives two
    // empty strings. The last row has 101 values, so configuration chose the keyboard, and this is
    // the one input here that receives the placeholder.
    const Case cases[] = {
        {"distance", R"({"max": 50, "step": 10})", "distance",
         "OVDistanceInputKeyboard(kmMeter(1000, 100), 0)"},
        {"altitude", R"({"max": 50, "step": 10})", "altitude", "OVDistanceInputKeyboard(meter(5000, 50), 0)"},
        // The distance wheels are the chat's own: no bound or step of the file reaches them.
        {"distance", R"({"max": -1, "step": -5})", "distance",
         "OVDistanceInputKeyboard(kmMeter(1000, 100), 0)"},
        {"altitude", R"({"max": 0, "step": 0})", "altitude", "OVDistanceInputKeyboard(meter(5000, 50), 0)"},
        {"duration", R"({"showSeconds": true})", "duration", "OVDurationInputKeyboard(0, 72, true)"},
        {"duration", R"({"max": 5})", "duration", "OVDurationInputKeyboard(0, 5, false)"},
        // The keyboard offers the hour 0 alone below one hour.
        {"duration", R"({"max": -3})", "duration", "OVDurationInputKeyboard(0, -3, false)"},
        // The hours wheel has one row per hour: bot data cannot make it longer than the limit.
        {"duration", R"({"max": 1000})", "duration", "OVDurationInputKeyboard(0, 1000, false)"},
        {"duration", R"({"max": 4000000})", "duration", "OVDurationInputKeyboard(0, 1000, false)"},
        {"duration", R"({"max": 9223372036854775807})", "duration",
         "OVDurationInputKeyboard(0, 1000, false)"},
        {"customNumber", R"({"min": 1, "max": 9, "step": 2, "unitId": "ls-unit"})", "customNumber",
         "OVCustomNumberInputKeyboard(0, 1, 9, 2, \"year\", \"year\")"},
        {"customNumber", R"({"min": 1, "max": 9, "step": 2})", "customNumber",
         "OVCustomNumberInputKeyboard(0, 1, 9, 2, \"\", \"\")"},
        {"customNumber", R"({"min": 0, "max": 100, "step": 1})", "keyboardNumber",
         "OVTextInputKeyboard(textField[isNotEmpty], decimalPad, \"Your answer\")"},
    };
    for (const auto& c : cases) {
        OVWMInput in = input(c.type, c.params);
        in.placeholderId = "ab-ph";
        auto record = attach<OVChatInputNumber>(in);
        auto kind = record->numberInputType();
        EXPECT_EQ(kind.description(), c.kind) << c.type;
        // Two steps lead to the factory: the number type combined with the placeholder gives a
        // message input type, and only its inputType() asks for the input that last() then
        // reports.
        auto input = kind.inputType(record->placeholder()).inputType();
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(factory->last(), c.made);
        EXPECT_EQ(input->layoutMode(), OVInputLayoutMode::fixeSizeKeyboard);
    }
}

// An imported record keeps its stored choice between wheel and keyboard, but a wheel that
// cannot be built (no positive step, reversed or overflowing bounds) is never asked for.
TEST_F(InputKinds, anImportedCustomNumberKeepsItsWheelUnlessNoWheelCanBeBuilt) {
    struct Case {
        std::int64_t min, max, step;
        const char* kind;
    };
    // The limit is 1000 rows here, not the 50 used when a record is configured: 1 to 1000 by 1
    // gives exactly 1000 values and keeps the wheel, 0 to 1000 gives 1001 and loses it. Equal
    // bounds are a valid wheel of one value.
    const Case cases[] = {
        {0, 100, 1, "customNumber"},  // 101 values: the stored choice holds
        {5, 5, 1, "customNumber"},
        {1, 1000, 1, "customNumber"},                 // as many values as a wheel may have rows
        {0, 1000, 1, "keyboardNumber"},               // one more
        {0, 1'000'000'000'000, 1, "keyboardNumber"},  // a wheel looping once per value
        {0, 10, 0, "keyboardNumber"},
        {0, 10, -1, "keyboardNumber"},
        {10, 0, 1, "keyboardNumber"},
        {INT64_MIN, INT64_MAX, 1, "keyboardNumber"},
        {INT64_MIN, INT64_MAX, INT64_MAX, "keyboardNumber"},
    };
    for (const auto& c : cases) {
        // The fields are set by hand because attach would work out useKeyboard from the params and
        // already choose the keyboard for these ranges, so the check made at read time would not
        // be reached.
        OVChatInputNumber imported;
        imported.setType("customNumber");
        imported.setMin(c.min);
        imported.setMax(c.max);
        imported.setStep(c.step);
        imported.setUseKeyboard(false);
        EXPECT_EQ(imported.numberInputType().description(), c.kind)
            << c.min << ".." << c.max << " by " << c.step;
    }
}

TEST_F(InputKinds, refusedWheelsSayWhatWasRefused) {
    // Capture and switch come before the first read, since the messages are written while
    // numberInputType() runs.
    pf::test::LogCapture logs;
    ov::setLogsEnabled(true);
    OVChatInputNumber imported;
    imported.setType("customNumber");
    imported.setMin(0);
    imported.setMax(1'000'000'000'000);
    imported.setStep(1);
    imported.setUseKeyboard(false);
    (void)imported.numberInputType();
    // Both ends count, so 0 to 1000000000000 by 1 makes 1000000000001 values. The count is worked
    // out from the bounds and not by walking through them.
    EXPECT_TRUE(logs.contains("a wheel of 1000000000001 values from 0 to 1000000000000 is refused"))
        << ::testing::PrintToString(logs.messages());
    // The same record is reused: once its type is duration, max is read as a number of hours, and
    // the hours are cut to 1000 instead of switching to the keyboard.
    imported.setType("duration");
    imported.setMax(4'000'000);
    EXPECT_EQ(imported.numberInputType().as<OVNumberInputType::Duration>()->maxHours, 1000);
    EXPECT_TRUE(logs.contains("a duration of up to 4000000 hours is refused"))
        << ::testing::PrintToString(logs.messages());
}

TEST_F(InputKinds, anUnknownNumberTypeFallsBackToTheNumberKeyboard) {
    OVChatInputNumber imported;
    // Only the type is set. It matches none of the number types, and the result must still be a
    // usable input, not an empty one.
    imported.setType("weight");
    auto kind = imported.numberInputType();
    EXPECT_EQ(kind.description(), "keyboardNumber");
    EXPECT_NE(kind.as<OVNumberInputType::KeyboardNumber>(), nullptr);
}

// ---- options and choices ----

TEST_F(InputKinds, optionsAreMadeInOrderWithTheirValuesAndTexts) {
    OVWMInput in = input("buttons");
    // The four options cover a complete one, a title id that leads to no text, one with nothing
    // set, and one without a picture. An option that lacks something is kept, so positions still
    // match the bot's list.
    in.options = std::vector<OVWMInputOption>{
        botOption("ab-yes", R"({"value": true})", "ab-sub", "https://example.com/y.png"),
        botOption("ab-missing", R"({"value": "b"})"),
        botOption(std::nullopt, std::nullopt),
        botOption("ab-no", R"({"value": 3})", "ab-sub"),
    };
    auto record = attach<OVChatInputChoice>(in, "fr");
    auto options = record->options().toVector();
    ASSERT_EQ(options.size(), 4u);
    struct Expected {
        std::optional<std::string> title, subtitle, imageUrl;
        std::string associatedValue;
        std::optional<pf::Value> value;
    };
    // The value text is kept character for character, including the space after the colon, and
    // decoded only when associatedValueValue() is called. An absent value is stored as empty text
    // and decodes to nothing.
    const Expected expected[] = {
        {"Oui", "Touchez pour choisir", "https://example.com/y.png", R"({"value": true})", pf::Value(true)},
        {std::nullopt, std::nullopt, std::nullopt, R"({"value": "b"})", pf::Value("b")},
        {std::nullopt, std::nullopt, std::nullopt, "", std::nullopt},
        {"Non", "Touchez pour choisir", std::nullopt, R"({"value": 3})", pf::Value(3)},
    };
    std::set<std::string> ids;
    for (std::size_t i = 0; i < options.size(); ++i) {
        EXPECT_EQ(options[i]->title(), expected[i].title) << i;
        EXPECT_EQ(options[i]->subtitle(), expected[i].subtitle) << i;
        EXPECT_EQ(options[i]->imageUrl(), expected[i].imageUrl) << i;
        EXPECT_EQ(options[i]->associatedValue(), expected[i].associatedValue) << i;
        EXPECT_EQ(options[i]->associatedValueValue(), expected[i].value) << i;
        ids.insert(options[i]->id());
    }
    // Each option must get an id of its own; a shared one would make the set smaller than four.
    EXPECT_EQ(ids.size(), 4u);
    // The English conversation has no subtitle: its only translation is French.
    EXPECT_EQ(attach<OVChatInputChoice>(in, "en")->options()[0]->subtitle(), std::nullopt);
}

TEST_F(InputKinds, choiceFlagsAndTheirDefaults) {
    struct Case {
        std::optional<std::string> params;
        bool sort, search, dynamic;
    };
    // The three flags are independent of each other, and each accepts only a JSON boolean, so the
    // text "true" leaves sorting off.
    const Case cases[] = {
        {std::nullopt, false, false, false},
        {"{}", false, false, false},
        {R"({"sortOptionsAlphabetically": "true"})", false, false, false},
        {R"({"isWithDynamicOptions": true})", false, false, true},
        {R"({"sortOptionsAlphabetically": true, "isListWithSearchField": true})", true, true, false},
    };
    for (const auto& c : cases) {
        auto record = attach<OVChatInputChoice>(input("tags", c.params));
        EXPECT_EQ(record->type(), "tags");
        EXPECT_EQ(record->sortOptionsAlphabetically(), c.sort) << c.params.value_or("none");
        EXPECT_EQ(record->isListWithSearchField(), c.search) << c.params.value_or("none");
        EXPECT_EQ(record->isWithDynamicOptions(), c.dynamic) << c.params.value_or("none");
    }
}

TEST_F(InputKinds, eachChoiceTypeBuildsItsInput) {
    // These options differ in title and in value type: yes and no hold booleans, while yesText and
    // noText have the same titles but hold strings. The title of web and maybe is itself a picture
    // address, which decides between the list and collection layouts below.
    const auto yes = botOption("ab-yes", R"({"value": true})");
    const auto no = botOption("ab-no", R"({"value": false})");
    const auto web = botOption("ab-web", R"({"value": "w"})");
    const auto untitled = botOption(std::nullopt, R"({"value": "u"})");
    const auto maybe = botOption("ab-web", R"({"value": "maybe"})");
    const auto yesText = botOption("ab-yes", R"({"value": "yes"})");
    const auto noText = botOption("ab-no", R"({"value": "no"})");
    struct Case {
        const char* type;
        const char* params;
        std::vector<OVWMInputOption> options;
        const char* kind;
        std::string made;
        OVInputLayoutMode mode;
    };
    const auto drawer = OVInputLayoutMode::multipleSizeDrawer;
    const auto fixed = OVInputLayoutMode::fixeSizeKeyboard;
    // A boolean input needs exactly two options, one true and one false, and names the true one
    // first whatever their order. Three options, two true ones, string values or a single option
    // become buttons. Buttons form a collection when each title is a picture address, which also
    // holds for an empty list; one plain or missing title makes it a list. The search flag shows
    // up only in the list layout.
    const std::vector<Case> cases = {
        {"boolean", "{}", {no, yes}, "boolean", "OVBooleanInputKeyboard(#1:Yes, #0:No)", fixed},
        // Options that make no yes/no question are offered as buttons, each answering itself.
        {"boolean",
         "{}",
         {yes, no, maybe},
         "buttons",
         "OVBasicInputPickerController([#0:Yes,#1:No,#2:https://example.com/a.png], sortAlpha: false, "
         "list(showSearch: false))",
         drawer},
        {"boolean",
         "{}",
         {yes, yes},
         "buttons",
         "OVBasicInputPickerController([#0:Yes,#1:Yes], sortAlpha: false, list(showSearch: false))",
         drawer},
        {"boolean",
         R"({"sortOptionsAlphabetically": true})",
         {yesText, noText},
         "buttons",
         "OVBasicInputPickerController([#0:Yes,#1:No], sortAlpha: true, list(showSearch: false))",
         drawer},
        {"boolean",
         "{}",
         {yes},
         "buttons",
         "OVBasicInputPickerController([#0:Yes], sortAlpha: false, list(showSearch: false))",
         drawer},
        {"buttons",
         R"({"isListWithSearchField": true})",
         {yes, web},
         "buttons",
         "OVBasicInputPickerController([#0:Yes,#1:https://example.com/a.png], sortAlpha: false, "
         "list(showSearch: true))",
         drawer},
        {"buttons",
         R"({"sortOptionsAlphabetically": true, "isListWithSearchField": true})",
         {web, web},
         "buttons",
         "OVBasicInputPickerController([#0:https://example.com/a.png,#1:https://example.com/a.png], "
         "sortAlpha: "
         "true, collection)",
         drawer},
        {"buttons",
         "{}",
         {web, untitled},
         "buttons",
         "OVBasicInputPickerController([#0:https://example.com/a.png,#1:-], sortAlpha: false, "
         "list(showSearch: "
         "false))",
         drawer},
        {"buttons",
         "{}",
         {},
         "buttons",
         "OVBasicInputPickerController([], sortAlpha: false, collection)",
         drawer},
        {"tags",
         "{}",
         {no, yes},
         "tags",
         "OVCustomTagPickerViewController([#0:No,#1:Yes], sortAlpha: false, \"Your answer\")",
         drawer},
        {"list",
         R"({"sortOptionsAlphabetically": true})",
         {no, yes},
         "list",
         "OVCustomTagPickerViewController([#0:No,#1:Yes], sortAlpha: true, \"Your answer\")",
         drawer},
    };
    for (const auto& c : cases) {
        OVWMInput in = input(c.type, c.params);
        in.options = c.options;
        in.placeholderId = "ab-ph";
        auto record = attach<OVChatInputChoice>(in);
        auto options = record->options().toVector();
        // Item ids are the options' new ids; name them by position to compare.
        std::string made = c.made;
        // Replacement restarts from the front until the tag is gone, so it ends only if an id does
        // not contain the tag. Keep a case to ten options at most: "#1" would also match the start
        // of "#10".
        for (std::size_t i = 0; i < options.size(); ++i) {
            std::string tag = "#" + std::to_string(i);
            for (auto at = made.find(tag); at != std::string::npos; at = made.find(tag)) {
                made.replace(at, tag.size(), options[i]->id());
            }
        }
        auto kind = record->choiceInputType();
        ASSERT_TRUE(kind.has_value()) << c.type;
        EXPECT_EQ(kind->description(), c.kind);
        // The kind was read from choiceInputType(), but the input is built through
        // messageInputType(), so the two calls have to lead to the same choice.
        auto input = record->messageInputType().inputType();
        ASSERT_NE(input, nullptr) << c.type;
        EXPECT_EQ(factory->last(), made);
        EXPECT_EQ(input->layoutMode(), c.mode) << made;
    }
}

TEST_F(InputKinds, deletedOptionsTakePartInNothing) {
    // The first and third options are both true. With all three live this is no yes/no question;
    // without the first, one false and one true option remain.
    OVWMInput in = input("boolean");
    in.options = std::vector<OVWMInputOption>{botOption("ab-yes", R"({"value": true})"),
                                              botOption("ab-no", R"({"value": false})"),
                                              botOption("ab-yes", R"({"value": true})")};
    auto record = attach<OVChatInputChoice>(in);
    ASSERT_TRUE(record->choiceInputType().has_value());
    EXPECT_EQ(record->choiceInputType()->description(), "buttons") << "three live options";
    // Deleting only marks the option, so the list keeps its length and index 2 still means the
    // third option in the checks below.
    record->options()[0]->setDeleted(true);
    auto kind = record->choiceInputType();
    ASSERT_TRUE(kind.has_value());
    ASSERT_NE(kind->as<OVChoiceInputType::Boolean>(), nullptr);
    // The positive answer must be the live true option, not the deleted one that comes before it.
    EXPECT_EQ(kind->as<OVChoiceInputType::Boolean>()->positive->id, record->options()[2]->id());
    EXPECT_EQ(record->getSimpleObjects().size(), 2u);
}

TEST_F(InputKinds, aBooleanWithoutLiveOptionsAndAnUnknownChoiceTypeAskForNothing) {
    OVWMInput in = input("boolean");
    // While it is live, this single option would be offered as buttons, as the cases above show.
    // Once it is deleted nothing is left to ask, the same result as for a boolean input that never
    // had options.
    in.options = std::vector<OVWMInputOption>{botOption("ab-yes", R"({"value": true})")};
    auto record = attach<OVChatInputChoice>(in);
    record->options()[0]->setDeleted(true);
    EXPECT_FALSE(record->choiceInputType().has_value());
    EXPECT_TRUE(record->messageInputType().isNone());
    EXPECT_TRUE(attach<OVChatInputChoice>(input("boolean"))->messageInputType().isNone());
    OVChatInputChoice imported;
    // The capital letter makes this an unknown choice type. It is set directly because attach
    // would make a keyboard record for such a type.
    imported.setType("Buttons");
    EXPECT_FALSE(imported.choiceInputType().has_value());
}

TEST_F(InputKinds, optionsBecomeSelectableItemsCarryingTheirValueText) {
    OVChatInputOption option;
    option.setTitle("Paris");
    // The text can be stored, but it does not parse as an address, so the item must come out
    // without an image and not fail.
    option.setImageUrl("not a url");
    option.setAssociatedValue(R"({"value":"paris"})");
    auto item = option.toSimpleObject();
    EXPECT_EQ(item->id, option.id());
    EXPECT_EQ(item->title, "Paris");
    EXPECT_FALSE(item->imageUrl.has_value());
    // The pointer form of any_cast returns null on another type, so a wrong content ends the test
    // here instead of throwing on the next line.
    ASSERT_NE(std::any_cast<std::string>(&item->associatedObject), nullptr);
    EXPECT_EQ(std::any_cast<std::string>(item->associatedObject), R"({"value":"paris"})");
    EXPECT_EQ(OVChatInputOption().associatedValueValue(), std::nullopt);

    OVInputOption host("Yes", "sub", "https://example.com/i.png", OVInputOptionItemValueType::boolean(true));
    // The new option takes over title, subtitle, picture and value but draws its own id. The typed
    // value is written as value text and decoded again, so boolean true and the string "a" must
    // both survive the round trip.
    auto made = OVChatInputOption::initWithInputOption(host);
    EXPECT_NE(made->id(), host.id);
    EXPECT_EQ(made->title(), "Yes");
    EXPECT_EQ(made->subtitle(), "sub");
    EXPECT_EQ(made->associatedValueValue(), pf::Value(true));
    EXPECT_EQ(made->getImageUrl()->absoluteString(), "https://example.com/i.png");
    auto text = OVChatInputOption::initWithInputOption(
        OVInputOption("A", std::nullopt, std::nullopt, OVInputOptionItemValueType::string("a")));
    EXPECT_EQ(text->associatedValueValue(), pf::Value("a"));
}

// ---- host controller ----

TEST_F(InputKinds, hostControllerParamsAndTriggers) {
    // The option with the value true opens the controller and the one with false skips it; the
    // boolean decides, not the order or the title.
    const auto open = botOption("ab-yes", R"({"value": true})");
    const auto skip = botOption("ab-no", R"({"value": false})");
    const auto untitled = botOption(std::nullopt, R"({"value": true})");
    struct Case {
        std::optional<bool> canSkip;
        const char* params;
        std::vector<OVWMInputOption> options;
        const char* made;  // nullptr: no input
    };
    const std::vector<Case> cases = {
        {true,
         R"({"controllerId": "Scan", "autoDisplay": true, "displayAfter": 2.5})",
         {},
         "OVInvisibleCustomControllerInput(\"Scan\", 2.5)"},
        {std::nullopt,
         R"({"controllerId": "Scan", "autoDisplay": true})",
         {open},
         "OVInvisibleCustomControllerInput(\"Scan\", 0)"},
        {false,
         R"({"controllerId": "Scan"})",
         {skip, open},
         "OVCustomControllerInputKeyboard(\"Scan\", \"Yes\", none)"},
        {true,
         R"({"controllerId": "Scan"})",
         {skip, open},
         "OVCustomControllerInputKeyboard(\"Scan\", \"Yes\", \"No\")"},
        {false,
         R"({"controllerId": "Scan"})",
         {untitled},
         "OVCustomControllerInputKeyboard(\"Scan\", \"??\", none)"},
        {false,
         R"({"controllerId": 5, "displayAfter": "2"})",
         {open},
         "OVCustomControllerInputKeyboard(\"\", \"Yes\", none)"},
        {false, R"({"controllerId": "Scan"})", {skip}, nullptr},
        {true, R"({"controllerId": "Scan"})", {open}, nullptr},
        {true, R"({"controllerId": "Scan"})", {open, skip, skip}, nullptr},
        {false, R"({"controllerId": "Scan"})", {botOption("ab-no", R"({"value": "x"})"), open}, nullptr},
    };
    for (const auto& c : cases) {
        OVWMInput in = input("customController", c.params);
        in.canSkip = c.canSkip;
        in.options = c.options;
        auto record = attach<OVChatInputCustomController>(in);
        // The factory keeps its calls from one case to the next, so the log is emptied before
        // each; otherwise the check that nothing was asked for would see earlier calls.
        factory->calls.clear();
        auto input = record->messageInputType().inputType();
        if (c.made == nullptr) {
            EXPECT_EQ(input, nullptr) << c.params;
            EXPECT_TRUE(factory->calls.empty());
            continue;
        }
        ASSERT_NE(input, nullptr) << c.made;
        EXPECT_EQ(factory->last(), c.made);
        EXPECT_EQ(input->layoutMode(), OVInputLayoutMode::fixeSizeKeyboard);
    }
}

TEST_F(InputKinds, hostControllerFieldsAndDefaults) {
    // displayAfter is a fractional number of which 3 is a whole example, while the cases above use
    // 2.5. canSkip is again set on the input and not read from the params.
    OVWMInput in =
        input("customController", R"({"controllerId": "Scan", "autoDisplay": true, "displayAfter": 3})");
    in.canSkip = true;
    auto record = attach<OVChatInputCustomController>(in);
    EXPECT_TRUE(record->canSkip());
    EXPECT_EQ(record->controllerId(), "Scan");
    EXPECT_TRUE(record->autoDisplay());
    EXPECT_EQ(record->displayAfter(), 3);
    // Params that are not JSON still give a complete record with its defaults. The displayed
    // defaults match a controller that is neither skippable nor opened by itself.
    auto plain = attach<OVChatInputCustomController>(input("customController", "nope"));
    EXPECT_FALSE(plain->canSkip());
    EXPECT_EQ(plain->controllerId(), "");
    EXPECT_FALSE(plain->autoDisplay());
    EXPECT_EQ(plain->displayAfter(), 0);
    EXPECT_EQ(plain->options().count(), 0u);
}

}  // namespace
}  // namespace ov::test
