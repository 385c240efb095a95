/*
 * Checks the chat input factory at its three points: registration in the shared slot, the objects
 * its methods make, and the translation of text modes into form builder traits. The last two are
 * driven by tables, where one row holds an input and what is expected of it, and one loop runs the
 * same checks on each row. A new input type therefore needs a row, not a new test. The fixture
 * supplies an installed theme, a factory and sample items.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "DORavuZuzodad/values/NFBTextFieldMode.hpp"
#include "Merrow/chatinputs/OVBooleanInputKeyboard.hpp"
#include "Merrow/chatinputs/OVCustomControllerInputKeyboard.hpp"
#include "Merrow/chatinputs/OVInvisibleCustomControllerInput.hpp"
#include "Merrow/chatinputs/OVTextInputKeyboard.hpp"
#include "Merrow/chatinputs/tests/ChatThemeFixture.hpp"
#include "Merrow/content/OVSimpleObject.hpp"
#include "Merrow/inputfactory/ChatInputObjectFactory.hpp"
#include "Merrow/photo/OVPhotoInputKeyboard.hpp"
#include "Merrow/pickers/OVBasicInputPickerController.hpp"
#include "Merrow/pickers/OVCustomNumberInputKeyboard.hpp"
#include "Merrow/pickers/OVCustomTagPickerViewController.hpp"
#include "Merrow/pickers/OVDateInputKeyboard.hpp"
#include "Merrow/pickers/OVDistanceInputKeyboard.hpp"
#include "Merrow/pickers/OVDurationInputKeyboard.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace {

// The theme and the factory are members, so gtest builds them anew for each test and they stay
// alive until that test ends.
class ChatInputObjectFactoryTest : public pf::test::VirtualClockTest {
protected:
    std::shared_ptr<OVAppearance> theme = ov::test::installTheme();
    ChatInputObjectFactory factory;

    // Beta stands before Alpha on purpose: a picker that ignored its sort flag would leave Beta in
    // front and be caught. Each call makes new items.
    static std::vector<std::shared_ptr<OVSimpleObject>> items() {
        return {std::make_shared<OVSimpleObject>("b", "Beta"),
                std::make_shared<OVSimpleObject>("a", "Alpha")};
    }
};

TEST_F(ChatInputObjectFactoryTest, installRegistersTheChatFactory) {
    // Emptying the slot first makes sure that a factory left there by an earlier test cannot let
    // this one pass.
    InputObjectFactory::setShared(nullptr);
    ChatInputObjectFactory::install();
    // The cast gives null both for an empty slot and for a factory of another class, so one check
    // covers the two failures.
    EXPECT_NE(std::dynamic_pointer_cast<ChatInputObjectFactory>(InputObjectFactory::shared()), nullptr);
}

// Each input object is the screens' real class, keeps what it was made with and sits where
// the conversation screen expects it (fixed slot or drawer).
TEST_F(ChatInputObjectFactoryTest, everyInputIsTheRealObjectWithItsArguments) {
    // One row of the table. The object is described by a function, not stored ready made, because
    // the loop calls it twice to compare the results. The kept function checks the class and the
    // arguments, and layout is the expected place on the screen.
    struct Case {
        std::string name;
        std::function<std::shared_ptr<OVInputType>()> make;
        std::function<bool(const std::shared_ptr<OVInputType>&)> kept;
        OVInputLayoutMode layout;
    };
    const auto yes = std::make_shared<OVSimpleObject>("y", "Yes");
    const auto no = std::make_shared<OVSimpleObject>("n", "No");
    const pf::Date date = pf::Date::fromMillis(std::int64_t{1'700'000'000'000});
    const auto fixed = OVInputLayoutMode::fixeSizeKeyboard;
    const auto drawer = OVInputLayoutMode::multipleSizeDrawer;
    const std::vector<Case> cases = {
        {"boolean", [&] { return factory.booleanInputKeyboard(yes, no); },
         [&](auto input) {
             // The cast gives null for a wrong class, and the leading test of k then ends the
             // check before a field is read. The two choices are compared as pointers: the
             // keyboard must hold the same objects, not equal copies.
             auto k = std::dynamic_pointer_cast<OVBooleanInputKeyboard>(input);
             return k && k->positive == yes && k->negative == no;
         },
         fixed},
        {"text",
         [&] {
             return factory.textInputKeyboard(OVTextFieldType::textView(),
                                              OVTextFieldModeChoice::standardText(), "Say");
         },
         [](auto input) {
             auto k = std::dynamic_pointer_cast<OVTextInputKeyboard>(input);
             // Only the presence of the traits is checked here; their contents have a test of
             // their own below.
             return k && k->placeholder == "Say" && k->textMode != nullptr;
         },
         fixed},
        {"list picker",
         [&] {
             return factory.basicInputPickerController(items(), true, OVBasicInputLayoutMode::list(true));
         },
         [](auto input) {
             auto p = std::dynamic_pointer_cast<OVBasicInputPickerController>(input);
             // The size is tested before front() is called, since front() of an empty vector is
             // undefined. Sorting was asked for, so Alpha has moved ahead of Beta.
             return p && p->localContent && p->localContent->size() == 2 &&
                    p->localContent->front()->title == "Alpha";
         },
         drawer},
        {"tag picker", [&] { return factory.customTagPickerViewController(items(), false, "Tags"); },
         [](auto input) {
             return std::dynamic_pointer_cast<OVCustomTagPickerViewController>(input) != nullptr;
         },
         drawer},
        {"photo", [&] { return factory.photoInputKeyboard(640, "Later"); },
         [](auto input) {
             auto k = std::dynamic_pointer_cast<OVPhotoInputKeyboard>(input);
             return k && k->maxImageWidth == 640 && k->skipMessage == "Later" && k->pickerController;
         },
         fixed},
        {"date", [&] { return factory.dateInputKeyboard(OVDateInputMode::time, date, std::nullopt, date); },
         [&](auto input) {
             auto k = std::dynamic_pointer_cast<OVDateInputKeyboard>(input);
             // The same date serves as current date and upper limit while the lower limit stays
             // empty, so a swap of the two limits would fail.
             return k && k->mode == OVDateInputMode::time && k->currentDate == date && !k->minDate &&
                    k->maxDate == date;
         },
         fixed},
        {"duration", [&] { return factory.durationInputKeyboard(90, 5, true); },
         [](auto input) {
             auto k = std::dynamic_pointer_cast<OVDurationInputKeyboard>(input);
             return k && k->duration == 90 && k->maxHours == 5 && k->showSeconds;
         },
         fixed},
        {"distance", [&] { return factory.distanceInputKeyboard(ov::DistanceMode::meter(500, 10), 120); },
         [](auto input) {
             auto k = std::dynamic_pointer_cast<OVDistanceInputKeyboard>(input);
             // Checks the class and the distance; the mode built from 500 and 10 is not compared.
             return k && k->distance == 120;
         },
         fixed},
        {"number", [&] { return factory.customNumberInputKeyboard(3, 0, 10, 1, "cup", "cups"); },
         [](auto input) {
             auto k = std::dynamic_pointer_cast<OVCustomNumberInputKeyboard>(input);
             // Value, min, max and step are 3, 0, 10 and 1, all different, so two arguments passed
             // in the wrong order cannot go unnoticed.
             return k && k->value == 3 && k->min == 0 && k->max == 10 && k->step == 1 && k->unit == "cup" &&
                    k->unitPluralForm == "cups";
         },
         fixed},
        {"host controller", [&] { return factory.customControllerInputKeyboard("Scan", "Open", "Skip"); },
         [](auto input) {
             auto k = std::dynamic_pointer_cast<OVCustomControllerInputKeyboard>(input);
             return k && k->controllerName == "Scan" && k->openMessage == "Open" && k->skipMessage == "Skip";
         },
         fixed},
        {"invisible host controller", [&] { return factory.invisibleCustomControllerInput("Scan", 2.5); },
         [](auto input) {
             auto k = std::dynamic_pointer_cast<OVInvisibleCustomControllerInput>(input);
             // 2.5 has an exact binary form and is only passed along, so comparing with == is
             // reliable.
             return k && k->controllerName == "Scan" && k->delay == 2.5;
         },
         fixed},
    };
    for (const auto& c : cases) {
        // Adds the row's name to failure messages, which would otherwise all point at the same
        // lines of the loop.
        SCOPED_TRACE(c.name);
        const auto input = c.make();
        // An assertion rather than an expectation, because the lines below dereference the
        // pointer. A null ends the whole test, so later rows do not run.
        ASSERT_NE(input, nullptr);
        EXPECT_TRUE(c.kept(input));
        EXPECT_EQ(input->layoutMode(), c.layout);
        // The first object is still held here, so the second cannot be given its address by
        // chance; equal pointers would mean a shared object.
        EXPECT_NE(c.make(), input) << "each call makes a new object";
    }
}

TEST_F(ChatInputObjectFactoryTest, textModeChoicesBecomeTheFormBuildersTraits) {
    // One row: a mode choice and the three traits expected of it. For the content type only its
    // presence is compared, not which one it is.
    struct Case {
        OVTextFieldModeChoice choice;
        pf::UIKeyboardType keyboard;
        bool secure;
        bool hasContentType;
    };
    // Email appears with and without content to show that the flag changes the content type and
    // leaves the keyboard alone. Password is the one row that expects hidden entry.
    const std::vector<Case> cases = {
        {OVTextFieldModeChoice::standardText(), pf::UIKeyboardType::default_, false, false},
        {OVTextFieldModeChoice::email(true), pf::UIKeyboardType::emailAddress, false, true},
        {OVTextFieldModeChoice::email(false), pf::UIKeyboardType::emailAddress, false, false},
        {OVTextFieldModeChoice::password(true), pf::UIKeyboardType::default_, true, true},
        {OVTextFieldModeChoice::phone(false), pf::UIKeyboardType::phonePad, false, false},
        {OVTextFieldModeChoice::givenName(true), pf::UIKeyboardType::asciiCapable, false, true},
        {OVTextFieldModeChoice::familyName(true), pf::UIKeyboardType::asciiCapable, false, true},
        {OVTextFieldModeChoice::decimalPad(), pf::UIKeyboardType::decimalPad, false, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // These rows have no names, so the index identifies them: a failure traced as 3 belongs to
        // password(true).
        SCOPED_TRACE(i);
        const auto mode = ChatInputObjectFactory::textFieldMode(cases[i].choice);
        // Stops before the null pointer would be read below.
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(mode->keyboardType, cases[i].keyboard);
        EXPECT_EQ(mode->isSecureTextEntry, cases[i].secure);
        EXPECT_EQ(mode->textContentType.has_value(), cases[i].hasContentType);
    }
}

}  // namespace
