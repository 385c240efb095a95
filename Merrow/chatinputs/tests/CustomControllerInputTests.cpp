/*
 * Checks two inputs that ask the host app for a screen of its own: a keyboard with an open bar and
 * an optional skip bar, and an invisible input that asks after a delay. Both post a notification
 * with the name of the wanted screen, and the fixture plays the receiver: it looks the name up,
 * presents the form and passes the form's answer on once the form is dismissed. Skipping answers
 * at once and asks for nothing. The requests and their senders are logged in step, so tests can
 * check how often, by whom and for what a screen was asked.
 */
#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/chatinputs/OVBooleanInputViewController.hpp"
#include "Merrow/chatinputs/OVButtonInputView.hpp"
#include "Merrow/chatinputs/OVCustomControllerInputKeyboard.hpp"
#include "Merrow/chatinputs/OVCustomInputType.hpp"
#include "Merrow/chatinputs/OVInvisibleCustomControllerInput.hpp"
#include "Merrow/chatinputs/tests/InputSlotFixture.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/testkit/ui/TouchDriver.hpp"

namespace {

// A host input: a screen with a text the user confirms.
class HostForm : public OVCustomInputType {
public:
    std::shared_ptr<pf::UIViewController> form = std::make_shared<pf::UIViewController>();
    std::shared_ptr<pf::UIViewController> associatedController() override { return form; }
    // Does nothing until a send closure has been set, which the fixture does just before it
    // presents the form.
    void userConfirms(const std::string& text) {
        if (sendClosure()) {
            (*sendClosure())(OVMessageContent::text(text), {}, nullptr);
        }
    }
};

// The input slot's screen with the receiving side of "showCustomController": the host's
// custom inputs by name, presented modally as the conversation screen does.
class CustomControllerInputTest : public ov::test::InputSlotTest {
protected:
    std::map<std::string, std::shared_ptr<HostForm>> hostInputs;
    // Set while a host form is on screen and cleared together with the answer, so null means that
    // no form is waiting.
    std::shared_ptr<OVCustomInputType> currentCustomInput;
    // One entry for each notification, in order of arrival; an entry without a value is a request
    // that carried no name.
    std::vector<std::optional<std::string>> requested;
    std::vector<const void*> requestSenders;
    // Declared after the containers that receive writes to, so it is destroyed before them, as
    // members go in reverse order.
    pf::ObservationToken requestToken = pf::NotificationCenter::defaultCenter()->addObserver(
        {}, ov::NoticationShowCustomController, [this](const pf::Notification& n) { receive(n); });

    // Logs the request before either early return, so requests without a name or with an unknown
    // one are counted although nothing is presented.
    void receive(const pf::Notification& notification) {
        const auto name = pf::asString(notification.object);
        requested.push_back(name);
        requestSenders.push_back(notification.sender);
        if (!name) {
            return;
        }
        auto found = hostInputs.find(*name);
        if (found == hostInputs.end()) {
            return;
        }
        auto input = found->second;
        input->setSendClosure([this](const OVMessageContent& content,
                                     const std::vector<OVContextObject>& context,
                                     const std::shared_ptr<OVMessageSendingOption>& option) {
            // Runs when the dismissal is complete, after the closure's reference parameters may
            // have gone. It therefore copies the content and reduces the context and the option to
            // a count and a flag beforehand.
            auto handOver = [this, content, count = context.size(), withOption = option != nullptr] {
                answers.push_back(ov::test::Answer{content, count, withOption});
                currentCustomInput = nullptr;
            };
            screen->dismiss(true, handOver);
        });
        currentCustomInput = input;
        screen->present(input->associatedController(), true);
    }

    // The open bar comes first and the skip bar, if there is one, second; tests rely on these
    // positions. `shown` must be a loaded OVBooleanInputViewController, since the cast is not
    // checked.
    static std::vector<std::shared_ptr<OVButtonInputView>> bars(
        const std::shared_ptr<pf::UIViewController>& shown) {
        std::vector<std::shared_ptr<OVButtonInputView>> result;
        auto stack = std::dynamic_pointer_cast<OVBooleanInputViewController>(shown)->stackView.lock();
        for (const auto& view : stack->arrangedSubviews()) {
            result.push_back(std::dynamic_pointer_cast<OVButtonInputView>(view));
        }
        return result;
    }
};

TEST_F(CustomControllerInputTest, openPresentsTheHostsInputWhoseAnswerComesBack) {
    auto form = std::make_shared<HostForm>();
    hostInputs["ProfileForm"] = form;
    auto keyboard = std::make_shared<OVCustomControllerInputKeyboard>("ProfileForm", "Fill in", "Later");
    EXPECT_EQ(keyboard->layoutMode(), OVInputLayoutMode::fixeSizeKeyboard);
    placeAndSettle(keyboard);
    auto shown = bars(keyboard->mainController);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]->label->text(), "Fill in");
    EXPECT_EQ(shown[1]->label->text(), "Later");

    pf::test::tap(shown[0]);
    // Presenting is animated, so the clock has to move on before the presented form is checked.
    clock.advance(1);
    EXPECT_EQ(requested, (std::vector<std::optional<std::string>>{"ProfileForm"}));
    EXPECT_TRUE(answers.empty()) << "open sends nothing";
    EXPECT_EQ(screen->presentedViewController(), form->form);
    EXPECT_EQ(currentCustomInput, form);

    form->userConfirms("Ada, 36");
    clock.advance(1);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].content.as<OVMessageContent::Text>()->text, "Ada, 36");
    EXPECT_EQ(currentCustomInput, nullptr);
}

// "Missing" is not in hostInputs, so receive logs it and returns. With no form and no answer the
// bar stays usable, and each of the two taps posts a request of its own.
TEST_F(CustomControllerInputTest, eachOpenTapAsksAgainAndAnUnknownNameLeavesTheQuestionOpen) {
    auto keyboard = std::make_shared<OVCustomControllerInputKeyboard>("Missing", "Open", std::nullopt);
    placeAndSettle(keyboard);
    auto shown = bars(keyboard->mainController);
    ASSERT_EQ(shown.size(), 1u) << "no skip bar without a skip text";
    pf::test::tapButton(shown[0]->fakeButton);
    pf::test::tapButton(shown[0]->fakeButton);
    EXPECT_EQ(requested, (std::vector<std::optional<std::string>>{"Missing", "Missing"}));
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_TRUE(answers.empty());
}

TEST_F(CustomControllerInputTest, skipAnswersWithTheSkipTextAlone) {
    auto keyboard = std::make_shared<OVCustomControllerInputKeyboard>("ProfileForm", "Fill in", "Not now");
    placeAndSettle(keyboard);
    pf::test::tap(bars(keyboard->mainController)[1]);
    ASSERT_EQ(answers.size(), 1u);
    // A skip has its own kind of content, so the receiver can tell it from a typed text with the
    // same words.
    const auto* skip = answers[0].content.as<OVMessageContent::Skip>();
    ASSERT_NE(skip, nullptr);
    EXPECT_EQ(skip->text, "Not now");
    EXPECT_EQ(answers[0].contextCount, 0u);
    EXPECT_FALSE(answers[0].withSendingOption);
    EXPECT_TRUE(requested.empty());
    EXPECT_EQ(keyboard->mainController->parent(), screen) << "the keyboard stays until the next input";
}

// After hiding, the keyboard still holds its screen, but the screen has no parent. Once the
// keyboard itself is released, the surviving bars must reach neither the answer closure nor the
// notification.
TEST_F(CustomControllerInputTest, hidingKeepsTheScreenAndALateTapSendsNothing) {
    auto keyboard = std::make_shared<OVCustomControllerInputKeyboard>("ProfileForm", "Fill in", "Not now");
    placeAndSettle(keyboard);
    auto shownScreen = keyboard->mainController;
    place(nullptr);
    EXPECT_EQ(keyboard->mainController, shownScreen);
    EXPECT_EQ(shownScreen->parent(), nullptr);
    keyboard.reset();
    for (const auto& bar : bars(shownScreen)) {
        pf::test::tapButton(bar->fakeButton);
    }
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(requested.empty());
}

TEST_F(CustomControllerInputTest, theInvisibleInputAsksAfterItsDelayEvenWhenHiddenOrDropped) {
    struct Case {
        double delay;
        bool hide;
    };
    // The first case asks without delay and is not hidden; the second waits 1.5 and is hidden
    // meanwhile. Both share one fixture, hence the clearing of `requested` at the start of each
    // round.
    for (const auto& c : {Case{0, false}, Case{1.5, true}}) {
        SCOPED_TRACE(c.delay);
        requested.clear();
        auto input = std::make_shared<OVInvisibleCustomControllerInput>("Signature", c.delay);
        EXPECT_EQ(input->layoutMode(), OVInputLayoutMode::fixeSizeKeyboard);
        place(input);
        EXPECT_TRUE(slot->container->subviews().empty()) << "nothing is embedded";
        EXPECT_TRUE(input->sendClosure());
        EXPECT_TRUE(requested.empty()) << "never inside show";
        if (c.hide) {
            place(nullptr);
        }
        // Drops the references of the test and of the fixture, so the pending request has to go
        // out without anybody holding the input.
        input.reset();
        currentKeyboard = nullptr;
        // Stops just short of the delay: 1.5 - 0.001 = 1.499 must bring no request yet, and the
        // last 0.001 must bring it. A zero delay has no such moment before it, so there the clock
        // simply runs until idle.
        clock.advance(c.delay == 0 ? 0 : c.delay - 0.001);
        if (c.delay > 0) {
            EXPECT_TRUE(requested.empty());
            clock.advance(0.001);
        } else {
            clock.runUntilIdle();
        }
        EXPECT_EQ(requested, (std::vector<std::optional<std::string>>{"Signature"}));
        EXPECT_TRUE(answers.empty());
    }
}

// NaN is neither smaller than, equal to nor greater than any number, so comparisons with it are
// false and it gives no usable time to wait. The request must still go out, and exactly once.
TEST_F(CustomControllerInputTest, aNotANumberDelayFromTheBotAsksOnTheNextTurn) {
    auto input = std::make_shared<OVInvisibleCustomControllerInput>("Signature", std::nan(""));
    place(input);
    clock.runUntilIdle();
    EXPECT_EQ(requested, (std::vector<std::optional<std::string>>{"Signature"}));
}

TEST_F(CustomControllerInputTest, inputsWithoutANameAnnounceNone) {
    auto keyboard = std::make_shared<OVCustomControllerInputKeyboard>();
    keyboard->openMessage = "Open";
    placeAndSettle(keyboard);
    // Takes the path of the open bar without a tap. The request is posted even though there is no
    // name, and its entry in `requested` is empty.
    keyboard->handleObject(true);
    EXPECT_TRUE(answers.empty());
    ASSERT_EQ(requested.size(), 1u);
    EXPECT_FALSE(requested[0]);
}

TEST_F(CustomControllerInputTest, theRequestForTheHostsScreenNamesTheInputThatAsks) {
    auto keyboard = std::make_shared<OVCustomControllerInputKeyboard>("ProfileForm", "Fill in", "Later");
    placeAndSettle(keyboard);
    pf::test::tap(bars(keyboard->mainController)[0]);
    auto invisible = std::make_shared<OVInvisibleCustomControllerInput>("Signature", 0.0);
    place(invisible);
    clock.runUntilIdle();
    EXPECT_EQ(requested, (std::vector<std::optional<std::string>>{"ProfileForm", "Signature"}));
    // Senders are compared by address. Both inputs are still held by locals here, so the two
    // addresses are valid and cannot be the same.
    EXPECT_EQ(requestSenders, (std::vector<const void*>{pf::senderIdentity(keyboard.get()),
                                                        pf::senderIdentity(invisible.get())}));
}

}  // namespace
