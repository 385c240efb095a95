// Every answer bar's send control is the one view "send" on the screen, and a person's tap on
// it answers: the typed-text bars, the bars under the number, distance and duration wheels and
// the date wheels, and the tag picker's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Merrow/inputcontract/OVDateInputMode.hpp"
#include "Merrow/inputcontract/OVTextFieldType.hpp"
#include "Merrow/sdk/tests/InputScreenFixture.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"

using namespace sdk_test;

namespace {

// The shown views of the tree under `view` whose accessibility identifier is `identifier`.
void collect(const std::shared_ptr<pf::UIView>& view, const std::string& identifier,
             std::vector<std::shared_ptr<pf::UIView>>& found) {
    if (view->isHidden() || view->alpha() <= 0) {
        return;
    }
    if (view->accessibilityIdentifier == identifier) {
        found.push_back(view);
    }
    for (const auto& child : view->subviews()) {
        collect(child, identifier, found);
    }
}

class SendControlTest : public InputScreenTest {
protected:
    std::vector<std::shared_ptr<pf::UIView>> shownWithIdentifier(const std::string& identifier) {
        std::vector<std::shared_ptr<pf::UIView>> found;
        collect(window, identifier, found);
        return found;
    }
};

TEST_F(SendControlTest, eachAnswerBarsSendControlIsSendAndATapOnItAnswers) {
    struct Case {
        const char* name;
        MakeInput make;
        std::string typed;  // typed at the window before the tap
        bool answers;       // a tap alone answers (the tag picker needs a tag first)
    };
    const std::vector<Case> cases{
        {"validated text field",
         [](auto& f) {
             return f.textInputKeyboard(OVTextFieldType::textField({OVValidationCondition::isEmail()}),
                                        OVTextFieldModeChoice::email(false), std::string("name@example.com"));
         },
         "ada@example.com", true},
        {"growing text bar",
         [](auto& f) {
             return f.textInputKeyboard(OVTextFieldType::textView(), OVTextFieldModeChoice::standardText(),
                                        std::string("Write a message"));
         },
         "A walk by the sea.", true},
        {"date wheels",
         [](auto& f) {
             return f.dateInputKeyboard(OVDateInputMode::date, pf::Date(0), std::nullopt, std::nullopt);
         },
         "", true},
        {"number wheel",
         [](auto& f) { return f.customNumberInputKeyboard(0, 1, 5, 1, "stars", std::nullopt); }, "", true},
        {"distance wheels",
         [](auto& f) { return f.distanceInputKeyboard(ov::DistanceMode::kmMeter(100, 10), 0); }, "", true},
        {"duration wheels", [](auto& f) { return f.durationInputKeyboard(0, 12, false); }, "", true},
        {"tag drawer",
         [](auto& f) {
             return f.customTagPickerViewController(words({"Running", "Cycling"}), true, std::string("Add"));
         },
         "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window->setRootViewController(nullptr);
        conversation = storedConversation(std::string("conversation ") + c.name);
        showWithInput(c.make);
        if (!c.typed.empty()) {
            ASSERT_TRUE(pf::test::typeText(*window, c.typed));
            settle(1);
        }
        const auto send = shownWithIdentifier("send");
        ASSERT_EQ(send.size(), 1u) << "one send control on the screen";
        if (!c.answers) {
            continue;
        }
        const auto count = conversation->messages().count();
        const pf::Rect frame = send[0]->convert(send[0]->bounds(), nullptr);
        pf::test::tapAt(*window, {frame.midX(), frame.midY()});
        settle(1);
        ASSERT_EQ(conversation->messages().count(), count + 1) << "the tap answered";
        EXPECT_FALSE(conversation->messages().last()->isFromServer());
    }
}

}  // namespace
