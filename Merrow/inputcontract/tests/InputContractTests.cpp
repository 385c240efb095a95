/*
 * Checks the input descriptions as plain values, then the input objects built from them. The
 * building tests run against a recording factory, so they compare one line of text per factory
 * call instead of inspecting real screens. A virtual clock lets them predict the start of a date
 * picker that has no date. Conversions that may warn run under a trace capture, which shows both
 * the expected warnings and their absence.
 */
#include <gtest/gtest.h>

#include "Merrow/inputcontract/BackgroundAnimation.hpp"
#include "Merrow/inputcontract/ForegroundAnimation.hpp"
#include "Merrow/inputcontract/InputNotificationNames.hpp"
#include "Merrow/inputcontract/OVChatInputKeyboardType.hpp"
#include "Merrow/inputcontract/OVInputLayoutMode.hpp"
#include "Merrow/inputcontract/OVMessageInputType.hpp"
#include "Merrow/inputcontract/OVMessageSendingOption.hpp"
#include "Merrow/inputcontract/tests/RecordingInputFactory.hpp"
#include "platform/runtime/Clock.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace {

using ov::test::FakeInput;
using ov::test::RecordingInputFactory;
using KT = OVChatInputKeyboardType;
using MIT = OVMessageInputType;

TEST(SendEffects, rawValuesReadBackOnlyWhenExact) {
    EXPECT_EQ(ov::fromRawValue<BackgroundAnimation>("confetti"), BackgroundAnimation::confetti);
    EXPECT_EQ(ov::fromRawValue<ForegroundAnimation>("bubble"), ForegroundAnimation::bubble);
    // The list mixes a wrong capital with the valid name of the other effect, so a lookup that
    // ignores case or is shared by both enums would fail.
    for (const char* other : {"", "Confetti", "bubble", "strong"}) {
        EXPECT_EQ(ov::fromRawValue<BackgroundAnimation>(other), std::nullopt) << other;
    }
    for (const char* other : {"", "Bubble", "confetti", "strong"}) {
        EXPECT_EQ(ov::fromRawValue<ForegroundAnimation>(other), std::nullopt) << other;
    }
    EXPECT_EQ(ov::descriptionForSetting(BackgroundAnimation::confetti), "confetti");
    EXPECT_EQ(ov::descriptionForSetting(ForegroundAnimation::bubble), "bubble");
}

TEST(SendEffects, aNewSendingOptionChoosesNothing) {
    OVMessageSendingOption option;
    EXPECT_FALSE(option.backgroundAnimation.has_value());
    EXPECT_FALSE(option.foregroundAnimation.has_value());
    EXPECT_TRUE(option.messageType.isNone());
}

TEST(InputLayoutMode, eachPredicateHoldsForItsOwnCaseOnly) {
    struct Case {
        OVInputLayoutMode mode;
        bool fixed, drawer, full;
    };
    for (const Case& c : {Case{OVInputLayoutMode::fixeSizeKeyboard, true, false, false},
                          Case{OVInputLayoutMode::multipleSizeDrawer, false, true, false},
                          Case{OVInputLayoutMode::fullScreen, false, false, true}}) {
        EXPECT_EQ(ov::supportFixeSize(c.mode), c.fixed);
        EXPECT_EQ(ov::supportDrawer(c.mode), c.drawer);
        EXPECT_EQ(ov::supportFullScreen(c.mode), c.full);
    }
    // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their
    // addresses.
    EXPECT_STREQ(ov::NotificationKeyboardInputSizeChanged, "KeyboardInputSizeChanged");
    EXPECT_STREQ(ov::NoticationShowCustomController, "showCustomController");
}

TEST(ChatInputKeyboardType, rawStringsGiveTheirKindAndPrediction) {
    struct Case {
        const char* raw;
        bool prediction;
        const char* description;
    };
    // `text` and `number` are asked for with prediction true and still expect a bare name, which
    // shows that the flag has no effect on them.
    const Case cases[] = {
        {"givenName", true, "givenName (prediction : true)"},
        {"familyName", false, "familyName (prediction : false)"},
        {"phoneNumber", true, "phoneNumber (prediction : true)"},
        {"email", true, "email (prediction : true)"},
        {"password", false, "password (prediction : false)"},
        {"text", true, "text"},
        {"number", true, "number"},
    };
    // The capture has to exist before the conversions, since the last check relies on it having
    // seen any warning they trace.
    pf::test::TraceCapture out;
    for (const auto& c : cases) {
        KT type = KT::inputKeyboard(c.raw, c.prediction);
        EXPECT_EQ(type.description(), c.description) << c.raw;
        EXPECT_EQ(type.descriptionForSetting(), c.description) << c.raw;
        EXPECT_EQ(type.rawValue(), c.raw);
    }
    EXPECT_TRUE(out.lines().empty());
}

TEST(ChatInputKeyboardType, unknownStringsFallBackToTextAndSayWhich) {
    pf::test::TraceCapture out;
    // "Email" differs from a known raw string only by its capital, so it pins the exact match as
    // well as the fallback.
    for (const char* raw : {"Email", "", "Picture"}) {
        EXPECT_EQ(KT::inputKeyboard(raw, true).kind(), KT::Kind::text) << raw;
    }
    // The lines are compared in call order and to the last character: the blank that ends the
    // second one is part of the expected text.
    EXPECT_EQ(out.lines(), (std::vector<std::string>{
                               "Unexpected error .. type not found !!! text used by default Email",
                               "Unexpected error .. type not found !!! text used by default ",
                               "Unexpected error .. type not found !!! text used by default Picture",
                           }));
}

TEST(ChatInputKeyboardType, equalityCountsThePredictionFlag) {
    EXPECT_EQ(KT::email(true), KT::email(true));
    EXPECT_FALSE(KT::email(true) == KT::email(false));
    EXPECT_FALSE(KT::givenName(false) == KT::familyName(false));
    // Equality compares descriptions, and the one for `number` has no flag part, so the true
    // passed here cannot make the two differ.
    EXPECT_EQ(KT::number(), KT::inputKeyboard("number", true));
}

// Gives each test its own recorder: GoogleTest makes a new fixture object per test, so `calls`
// starts empty and counts in one test do not depend on another. The `clock` that the date test
// advances comes from the base class.
class InputObjectsTest : public pf::test::VirtualClockTest {
protected:
    std::shared_ptr<RecordingInputFactory> factory = RecordingInputFactory::install();

    static std::shared_ptr<OVSimpleObject> item(const char* id, const char* title) {
        return std::make_shared<OVSimpleObject>(id, title);
    }
};

TEST_F(InputObjectsTest, eachKeyboardTypeBuildsItsTextKeyboard) {
    struct Case {
        KT type;
        const char* made;
    };
    // The order inside the brackets is the order of the checks: e-mail tests the address before
    // emptiness, phone tests emptiness first. "+content" appears just for the kinds made with
    // prediction true.
    const Case cases[] = {
        {KT::givenName(true), "OVTextInputKeyboard(textField[isNotEmpty], givenName+content, \"ph\")"},
        {KT::familyName(false), "OVTextInputKeyboard(textField[isNotEmpty], familyName, \"ph\")"},
        {KT::phoneNumber(true), "OVTextInputKeyboard(textField[isNotEmpty,isPhone], phone+content, \"ph\")"},
        {KT::email(false), "OVTextInputKeyboard(textField[isEmail,isNotEmpty], email, \"ph\")"},
        {KT::password(true), "OVTextInputKeyboard(textField[isNotEmpty], password+content, \"ph\")"},
        {KT::text(), "OVTextInputKeyboard(textView, standardText, \"ph\")"},
        {KT::number(), "OVTextInputKeyboard(textField[isNotEmpty], decimalPad, \"ph\")"},
    };
    for (const auto& c : cases) {
        auto input = c.type.inputType("ph");
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(factory->last(), c.made);
        EXPECT_EQ(input->layoutMode(), OVInputLayoutMode::fixeSizeKeyboard);
    }
    // A missing placeholder is recorded as a bare none, which differs from any quoted text.
    KT::text().inputType(std::nullopt);
    EXPECT_EQ(factory->last(), "OVTextInputKeyboard(textView, standardText, none)");
}

TEST_F(InputObjectsTest, eachMessageInputTypeBuildsItsInputObject) {
    // Read once, before the rows are made. The date picker row without a date expects this same
    // moment, so the clock must not be advanced before the loop has built its inputs.
    const double now = pf::Clock::now();
    auto yes = item("y", "Yes");
    auto no = item("n", "No");
    struct Case {
        MIT value;
        std::string made;
        OVInputLayoutMode mode;
    };
    const auto fixed = OVInputLayoutMode::fixeSizeKeyboard;
    const auto drawer = OVInputLayoutMode::multipleSizeDrawer;
    const std::string nowText = RecordingInputFactory::number(now);
    // Numbers are expected to reach the factory as given, without clamping: the number picker
    // keeps its value 0 below its minimum of 1, and the hour limit -3 stays -3. Only the limit 0
    // is replaced, by 72.
    const Case cases[] = {
        {MIT::BooleanKeyboard{yes, no}, "OVBooleanInputKeyboard(y:Yes, n:No)", fixed},
        {MIT::Keyboard{KT::email(true), "Mail"},
         "OVTextInputKeyboard(textField[isEmail,isNotEmpty], email+content, \"Mail\")", fixed},
        {MIT::MultipleButton{{yes, no}, true, false},
         "OVBasicInputPickerController([y:Yes,n:No], sortAlpha: true, list(showSearch: false))", drawer},
        {MIT::MultipleButton{{yes}, false, true},
         "OVBasicInputPickerController([y:Yes], sortAlpha: false, list(showSearch: true))", drawer},
        {MIT::CollectionView{{no}, true}, "OVBasicInputPickerController([n:No], sortAlpha: true, collection)",
         drawer},
        {MIT::TagPicker{{yes, no}, false, "Pick"},
         "OVCustomTagPickerViewController([y:Yes,n:No], sortAlpha: false, \"Pick\")", drawer},
        {MIT::ImagePicker{500, "Skip"}, "OVPhotoInputKeyboard(500, \"Skip\")", fixed},
        {MIT::DatePicker{OVDateInputMode::date, pf::Date(100), pf::Date(50), std::nullopt, "ignored"},
         "OVDateInputKeyboard(date, 100, 50, none)", fixed},
        {MIT::DatePicker{OVDateInputMode::dateAndTime, std::nullopt, std::nullopt, pf::Date(7), std::nullopt},
         "OVDateInputKeyboard(dateAndTime, " + nowText + ", none, 7)", fixed},
        {MIT::DurationPicker{90, 0, true}, "OVDurationInputKeyboard(90, 72, true)", fixed},
        {MIT::DurationPicker{0, -3, false}, "OVDurationInputKeyboard(0, -3, false)", fixed},
        {MIT::DurationPicker{0, 5, false}, "OVDurationInputKeyboard(0, 5, false)", fixed},
        {MIT::DistancePicker{ov::DistanceMode::meter(5000, 50), 12.5},
         "OVDistanceInputKeyboard(meter(5000, 50), 12.5)", fixed},
        {MIT::CustomNumberPicker{0, 1, 9, 2, "kg", "kgs"},
         "OVCustomNumberInputKeyboard(0, 1, 9, 2, \"kg\", \"kgs\")", fixed},
        {MIT::CustomPicker{"Scan", OVCustomPickerTriggerType::button("Open", std::nullopt)},
         "OVCustomControllerInputKeyboard(\"Scan\", \"Open\", none)", fixed},
        {MIT::CustomPicker{"Scan", OVCustomPickerTriggerType::button("Open", "Later")},
         "OVCustomControllerInputKeyboard(\"Scan\", \"Open\", \"Later\")", fixed},
        {MIT::CustomPicker{"Scan", OVCustomPickerTriggerType::automatically(2.5)},
         "OVInvisibleCustomControllerInput(\"Scan\", 2.5)", fixed},
    };
    for (const auto& c : cases) {
        auto input = c.value.inputType();
        // ASSERT rather than EXPECT, because the lines below dereference the input and a null one
        // has to end the test here.
        ASSERT_NE(input, nullptr) << c.made;
        EXPECT_EQ(factory->last(), c.made);
        EXPECT_EQ(input->layoutMode(), c.mode) << c.made;
    }
    // Checking last() alone would miss a value that calls the factory twice. With 17 rows there
    // must be exactly 17 recorded lines.
    EXPECT_EQ(factory->calls.size(), std::size(cases));
}

TEST_F(InputObjectsTest, noneBuildsNothingAndEveryCallBuildsANewObject) {
    EXPECT_EQ(MIT::none().inputType(), nullptr);
    EXPECT_EQ(MIT().inputType(), nullptr);
    // `none` must not reach the factory at all; a null result alone would not prove that.
    EXPECT_TRUE(factory->calls.empty());
    MIT value = MIT::ImagePicker{500, std::nullopt};
    // Compares the addresses of the two objects. Both temporaries live until the end of the
    // statement, so the second object cannot reuse the memory of the first and pass for the same
    // one.
    EXPECT_NE(value.inputType(), value.inputType());
}

TEST_F(InputObjectsTest, aDatePickerWithoutDateStartsWhenTheInputIsBuilt) {
    MIT value =
        MIT::DatePicker{OVDateInputMode::date, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    // Moving the clock between describing and building separates the two moments; the expected
    // start is read after the move, like the one the builder reads.
    clock.advance(30);
    value.inputType();
    EXPECT_EQ(factory->last(), "OVDateInputKeyboard(date, " +
                                   RecordingInputFactory::number(pf::Clock::now()) + ", none, none)");
}

TEST(InputObjectFactoryRegistration, buildingWithoutAFactoryIsAProgrammingError) {
    // Clears any registration left by an earlier test; this test does not use the fixture, which
    // would install a recorder.
    InputObjectFactory::setShared(nullptr);
    EXPECT_THROW(KT::text().inputType(std::nullopt), pf::ProgrammingError);
    // Takes the other route to the factory: the keyboard type above looks it up itself, while this
    // value goes through OVMessageInputType::inputType().
    MIT value = MIT::ImagePicker{500, std::nullopt};
    EXPECT_THROW(value.inputType(), pf::ProgrammingError);
    // Resets the shared context so this test's state is not carried into later ones. EXPECT_THROW
    // does not leave the test on failure, so this line is reached even when a check above fails.
    pf::ServiceContext::current().reset();
}

}  // namespace
