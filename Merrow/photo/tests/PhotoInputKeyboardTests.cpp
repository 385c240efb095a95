/*
 * Tests the keyboard that places the image picker screen in a chat's input slot and turns what the
 * user does there into one answer: a picture, a skip text, or a plain text when library access is
 * refused. The base fixture supplies the slot, the screen and the recorded answers and heights. A
 * test places a keyboard, settles, acts through a button or a delegate call, settles again and
 * reads the answers. Answers go to the closure given to show, so a keyboard that was not shown
 * sends none.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/chatinputs/OVBooleanInputKeyboard.hpp"
#include "Merrow/chatinputs/tests/InputSlotFixture.hpp"
#include "Merrow/photo/OVPhotoInputKeyboard.hpp"
#include "platform/gfx/Bitmap.hpp"
#include "platform/media/CaptureHardware.hpp"
#include "platform/media/SystemPermissions.hpp"
#include "platform/media/UIImagePickerController.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/DispatchQueue.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/testkit/ui/TouchDriver.hpp"

namespace {

using PhotoInputKeyboardKind = pf::SystemPermissions::Kind;
using ov::test::Answer;

pf::UIImage picture(int width, int height) {
    return pf::UIImage(std::make_shared<pf::Bitmap>(width, height));
}

class PhotoInputKeyboardTest : public ov::test::InputSlotTest {
protected:
    PhotoInputKeyboardTest() { pf::Bundle::setMain(pf::Bundle::inMemory("Host", "com.example.host")); }

    // Lets the camera, the permission prompts and the slide animations run.
    void settle() {
        // Four rounds cover two seconds of virtual time. Work queued by one clock step is drained
        // in the next round, so a prompt followed by a presentation and its animation can run
        // through.
        for (int i = 0; i < 4; ++i) {
            pf::DispatchQueue::drainManualQueues();
            clock.advance(0.5);
        }
        // Layout comes last, so that frames read by a test reflect the final positions.
        window->layoutIfNeeded();
    }

    // Gives a keyboard that has been placed in the slot and has finished sliding in. Passing no
    // skip text hides the skip button.
    std::shared_ptr<OVPhotoInputKeyboard> shown(pf::CGFloat maxImageWidth = 1000,
                                                std::optional<std::string> skip = "No picture") {
        auto keyboard = OVPhotoInputKeyboard::make(maxImageWidth, std::move(skip));
        place(keyboard);
        settle();
        return keyboard;
    }

    // The picker screen's button whose title is `title`.
    static std::shared_ptr<pf::UIButton> button(OVPhotoInputKeyboard& keyboard, const std::string& title) {
        // Searches the picker view's direct children only and gives null when no title matches, so
        // callers assert on the result before using it.
        for (const auto& view : keyboard.pickerController->view()->subviews()) {
            auto control = std::dynamic_pointer_cast<pf::UIButton>(view);
            if (control && control->title(pf::UIControlState::normal) == title) {
                return control;
            }
        }
        return nullptr;
    }

    // Null both when nothing is presented and when the presented screen is of another type.
    std::shared_ptr<pf::UIImagePickerController> presentedLibrary() {
        return std::dynamic_pointer_cast<pf::UIImagePickerController>(screen->presentedViewController());
    }

    // Presses the photo-library button with the library's permission in `status` (0 not
    // determined, 1 restricted, 2 denied, 3 authorized) and the user answering a prompt with
    // `grants`.
    void pressLibrary(OVPhotoInputKeyboard& keyboard, int status, bool grants) {
        // Status and prompt answer are set before the tap, because pressing the button is what
        // consults them.
        auto permissions = pf::SystemPermissions::shared();
        permissions->setStatus(PhotoInputKeyboardKind::photoLibrary, status);
        permissions->setPromptAnswer(PhotoInputKeyboardKind::photoLibrary, grants);
        // A failed ASSERT leaves this helper only; the calling test carries on with its own
        // checks.
        ASSERT_TRUE(pf::test::tapButton(keyboard.pickerController->photoLibraryButton.lock()));
        settle();
    }

    // The picker's answers carry neither context objects nor a sending option, whichever kind of
    // content they hold.
    void expectPlainAnswer(const Answer& answer) {
        EXPECT_EQ(answer.contextCount, 0u);
        EXPECT_FALSE(answer.withSendingOption);
    }

    // The picture of an image answer, if it is one.
    static std::optional<pf::UIImage> sentPicture(const Answer& answer) {
        // The typed lookup gives null for another kind of content, which becomes an empty result
        // here, so a test can tell a wrong kind from a wrong size.
        const auto* image = answer.content.as<OVMessageContent::Image>();
        if (!image) {
            return std::nullopt;
        }
        return image->image.uiImage();
    }
};

TEST_F(PhotoInputKeyboardTest, makeBuildsThePickerScreenWithSkipExactlyWhenThereIsASkipText) {
    for (const auto& skip :
         {std::optional<std::string>("That's a shame.. No picture"), std::optional<std::string>()}) {
        SCOPED_TRACE(skip.value_or("(none)"));
        auto keyboard = OVPhotoInputKeyboard::make(300, skip);
        ASSERT_TRUE(keyboard->pickerController);
        EXPECT_FALSE(keyboard->pickerController->isViewLoaded()) << "the screen loads when shown";
        EXPECT_EQ(keyboard->pickerController->skipAvailable, skip.has_value());
        // The picker's link to its delegate is weak, as the lock shows; the keyboard owns the
        // picker and not the other way round.
        EXPECT_EQ(keyboard->pickerController->delegate.lock(), keyboard);
        EXPECT_EQ(keyboard->maxImageWidth, 300);
        EXPECT_EQ(keyboard->skipMessage, skip);
        EXPECT_EQ(keyboard->layoutMode(), OVInputLayoutMode::fixeSizeKeyboard);
        EXPECT_FALSE(keyboard->didSendClosure);
        EXPECT_FALSE(keyboard->sendClosure());
        // Building the keyboard does not tie it to a screen; that link is made by show.
        EXPECT_TRUE(keyboard->fromController.expired());

        place(keyboard);
        settle();
        // The button exists only after the view has loaded, so its visibility is checked once the
        // keyboard has been placed.
        EXPECT_EQ(keyboard->pickerController->skipButton.lock()->isHidden(), !skip.has_value());
    }
    // Default construction builds no picker screen; make is what supplies it.
    OVPhotoInputKeyboard plain;
    EXPECT_EQ(plain.maxImageWidth, 0);
    EXPECT_FALSE(plain.pickerController);
}

TEST_F(PhotoInputKeyboardTest, showSlidesThePickerScreenIntoTheSlotAndHideTakesItOutForALaterShow) {
    auto keyboard = shown();
    auto picker = keyboard->pickerController;
    EXPECT_EQ(picker->parent(), screen);
    // The keyboard remembers the screen it was shown from, and presents the library there later.
    EXPECT_EQ(keyboard->fromController.lock(), screen);
    ASSERT_EQ(slot->container->subviews().size(), 1u);
    EXPECT_EQ(slot->container->subviews()[0], picker->view());
    EXPECT_EQ(slot->transform(), pf::AffineTransform::identity()) << "slid back into place";
    EXPECT_EQ(heights.size(), 1u) << "the input's height is announced";
    EXPECT_TRUE(picker->cameraController) << "the picker screen is loaded";

    keyboard->hide();
    settle();
    // Hiding must undo both links, the child controller and the view in the slot, or the next show
    // would start from a picker that is still attached.
    EXPECT_EQ(picker->parent(), nullptr);
    EXPECT_TRUE(slot->container->subviews().empty());
    EXPECT_TRUE(keyboard->didSendClosure) << "the closure stays";

    // Shown again: the same screen, and answers go to the new closure.
    std::vector<std::string> second;
    // Calls show directly instead of going through place, so the fixture's own closure is not
    // handed over again.
    keyboard->show(screen, [&second](const OVMessageContent& content, const std::vector<OVContextObject>&,
                                     const std::shared_ptr<OVMessageSendingOption>&) {
        // The content is dereferenced as a skip without a check, which is sound here because the
        // skip button is the one control tapped.
        second.push_back(content.as<OVMessageContent::Skip>()->text);
    });
    settle();
    EXPECT_EQ(keyboard->pickerController, picker);
    EXPECT_EQ(picker->parent(), screen);
    ASSERT_TRUE(pf::test::tapButton(picker->skipButton.lock()));
    EXPECT_EQ(second, (std::vector<std::string>{"No picture"}));
    // An entry here would mean that the closure from the first show was still in use.
    EXPECT_TRUE(answers.empty());
}

// Whatever the slot held before (nothing, a keyboard gone, a keyboard still sliding out, this
// same picker still sliding out), the picker screen comes in at its own height with every
// control inside it, and a tap at the window on its skip button answers.
TEST_F(PhotoInputKeyboardTest, thePickerScreenTakesItsOwnHeightInTheSlotWhateverCameBefore) {
    enum class Before { nothing, yesNoGone, yesNoSlidingOut, itselfSlidingOut };
    for (const Before before :
         {Before::nothing, Before::yesNoGone, Before::yesNoSlidingOut, Before::itselfSlidingOut}) {
        SCOPED_TRACE(static_cast<int>(before));
        // The loop shares one slot, so each pass first empties it and drops the answer left by the
        // previous pass.
        place(nullptr);
        settle();
        answers.clear();
        auto keyboard = OVPhotoInputKeyboard::make(300, std::string("That's a shame.. No picture"));
        if (before == Before::yesNoGone || before == Before::yesNoSlidingOut) {
            place(std::make_shared<OVBooleanInputKeyboard>(std::make_shared<OVSimpleObject>("y", "Yes"),
                                                           std::make_shared<OVSimpleObject>("n", "No")));
            settle();
            // The yes/no keyboard leaves the slot 112 high, so the picker has to raise it to 300
            // and not inherit the old height.
            ASSERT_EQ(slot->frame().height(), 112);
            // For the sliding-out case nothing is removed here: placing the picker later is what
            // pushes the yes/no keyboard out.
            if (before == Before::yesNoGone) {
                place(nullptr);
                settle();
            }
        } else if (before == Before::itselfSlidingOut) {
            place(keyboard);
            settle();
            place(nullptr);
            // Only 0.2 seconds pass, without a full settle, so the slide out is still under way
            // when the same keyboard is placed again.
            clock.advance(0.2);
        }
        place(keyboard);
        settle();

        auto view = keyboard->pickerController->view();
        EXPECT_EQ(slot->container->subviews(), (std::vector<std::shared_ptr<pf::UIView>>{view}));
        // The slot rests on the bottom edge of the 667 point high window: 667 − 300 = 367.
        EXPECT_EQ(slot->frame(), (pf::Rect{0, 367, 375, 300}));
        EXPECT_EQ(view->frame(), (pf::Rect{0, 0, 375, 300}));
        ASSERT_FALSE(heights.empty());
        EXPECT_EQ(heights.back(), 300) << "the height announced is the picker's";
        for (const char* title : {"▦", "●", "⟲", "Skip"}) {
            auto control = button(*keyboard, title);
            ASSERT_TRUE(control) << title;
            // The union with the control's frame equals the bounds only if the frame adds nothing
            // outside them.
            EXPECT_EQ(view->bounds().unionWith(control->frame()), view->bounds()) << title << " lies inside";
        }
        // Converting to a null view gives window coordinates, the space the tap below uses.
        const pf::Rect skip =
            button(*keyboard, "Skip")->convert(button(*keyboard, "Skip")->bounds(), nullptr);
        // The tap goes through the window, so the touch has to find the button through the slot
        // and its container. A slot that was too low or too short would lose it.
        pf::test::tap(window, pf::Point{skip.midX(), skip.midY()});
        ASSERT_EQ(answers.size(), 1u);
        ASSERT_TRUE(answers[0].content.as<OVMessageContent::Skip>());
        EXPECT_EQ(answers[0].content.as<OVMessageContent::Skip>()->text, "That's a shame.. No picture");
    }
}

TEST_F(PhotoInputKeyboardTest, theCameraStartsWhenThePickerScreenAppearsInTheSlot) {
    pf::CaptureHardware::shared()->setFakeCapture(false);
    // Nothing here starts the camera directly. The picker becomes a child of a screen that is
    // already visible, and the session runs only if that appearance reaches the picker and its
    // camera.
    auto keyboard = shown();
    auto camera = keyboard->pickerController->cameraController;
    ASSERT_TRUE(camera);
    ASSERT_TRUE(camera->session());
    EXPECT_TRUE(camera->session()->isRunning()) << "the picker screen appeared inside the shown screen";
}

TEST_F(PhotoInputKeyboardTest, aPictureIsSentScaledSoThatItsShorterSideIsTheMaximumAtScaleOne) {
    struct Case {
        int width, height;
        pf::CGFloat maxImageWidth;
        pf::Size sent;
    };
    // The factor is the maximum divided by the shorter side, whatever the orientation. For 120 ×
    // 90 with 30 it is 1/3, giving 40 × 30; for 500 × 400 with 1000 it is 2.5, giving 1250 × 1000.
    // Small pictures are thus enlarged, and the longer side may exceed the maximum.
    const Case cases[] = {
        {400, 300, 1000, {1000.0 * 4 / 3, 1000}},  // landscape, enlarged
        {300, 400, 1000, {1000, 1000.0 * 4 / 3}},  // portrait
        {500, 400, 1000, {1250, 1000}},
        {120, 90, 30, {40, 30}},  // reduced
        {50, 50, 20, {20, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        answers.clear();
        auto keyboard = shown(c.maxImageWidth);
        // The delegate method is called directly so that the picture's size is under the test's
        // control.
        keyboard->imagePickerView(*keyboard->pickerController, picture(c.width, c.height));
        ASSERT_EQ(answers.size(), 1u);
        auto sent = sentPicture(answers[0]);
        ASSERT_TRUE(sent);
        // 1000 × 4 / 3 is not a whole number, so a difference of up to one point is allowed for
        // rounding.
        EXPECT_NEAR(sent->size().width, c.sent.width, 1);
        EXPECT_NEAR(sent->size().height, c.sent.height, 1);
        // At scale 1 the size in points is also the size in pixels, so the limit really bounds the
        // data sent.
        EXPECT_EQ(sent->scale(), 1);
        expectPlainAnswer(answers[0]);
    }
}

TEST_F(PhotoInputKeyboardTest, theCamerasPictureIsSentFromTheTakePictureButton) {
    // The demo host's fixed picture stands for the camera's.
    pf::CaptureHardware::shared()->setFakeCapture(true);
    auto keyboard = shown(16);
    clock.advance(1);
    ASSERT_TRUE(pf::test::tapButton(button(*keyboard, "●")));
    settle();
    ASSERT_EQ(answers.size(), 1u);
    auto sent = sentPicture(answers[0]);
    ASSERT_TRUE(sent);
    // The shorter side must be exactly 16; the longer one depends on the shape of the fixed
    // picture and is left open.
    EXPECT_EQ(std::min(sent->size().width, sent->size().height), 16);
    expectPlainAnswer(answers[0]);
}

TEST_F(PhotoInputKeyboardTest, aSkipIsSentWithTheSkipTextOrAnEmptyText) {
    auto keyboard = shown(300, "That's a shame.. No picture");
    ASSERT_TRUE(pf::test::tapButton(keyboard->pickerController->skipButton.lock()));
    // A skip that reaches a keyboard without skip text still answers.
    auto withoutSkip = shown(300, std::nullopt);
    // Without a skip text the button is hidden, so the skip is delivered by calling the delegate
    // method.
    withoutSkip->imagePickerView(*withoutSkip->pickerController, std::nullopt);

    // Both keyboards answer into the same list, so the order of the texts below is the order of
    // the two skips.
    ASSERT_EQ(answers.size(), 2u);
    std::vector<std::string> texts;
    for (const auto& answer : answers) {
        const auto* skip = answer.content.as<OVMessageContent::Skip>();
        ASSERT_TRUE(skip);
        texts.push_back(skip->text);
        expectPlainAnswer(answer);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"That's a shame.. No picture", ""}));
}

TEST_F(PhotoInputKeyboardTest, theLibraryOpensUnlessTheUserRefusesAtThePromptJustShown) {
    struct Case {
        int status;
        bool grants;
        bool opens;
    };
    // Only the first row stays closed: status 0 with a refusal. A refusal made earlier, status 2,
    // still opens the library, and in the last row the prompt answer of false has no effect
    // because access is already granted.
    const Case cases[] = {
        {0, false, false},  // asked now, refused
        {0, true, true},    // asked now, granted
        {1, true, true},    // restricted: the system picker says so itself
        {2, true, true},    // refused earlier
        {3, false, true},   // granted earlier
    };
    for (const auto& c : cases) {
        // The trace number packs both inputs: 21 means status 2 with a granting answer, and 0
        // means status 0 with a refusal.
        SCOPED_TRACE(c.status * 10 + c.grants);
        answers.clear();
        auto keyboard = shown();
        pressLibrary(*keyboard, c.status, c.grants);
        auto library = presentedLibrary();
        if (!c.opens) {
            // A refusal is reported as a text answer to the chat, and no library screen may
            // appear.
            EXPECT_FALSE(screen->presentedViewController());
            ASSERT_EQ(answers.size(), 1u);
            const auto* text = answers[0].content.as<OVMessageContent::Text>();
            ASSERT_TRUE(text);
            EXPECT_EQ(text->text, "Not managed yet");
            EXPECT_FALSE(text->secured);
            expectPlainAnswer(answers[0]);
            continue;
        }
        EXPECT_TRUE(answers.empty());
        ASSERT_TRUE(library);
        EXPECT_TRUE(library->allowsEditing);
        EXPECT_EQ(library->sourceType, pf::UIImagePickerControllerSourceType::photoLibrary);
        // The keyboard itself receives the library's result, which is how a pick or a cancel gets
        // back to it.
        EXPECT_EQ(library->delegate(), keyboard);
        // Cancelling closes the library, so the next row starts with nothing presented on the
        // shared screen.
        library->userCancels();
        settle();
    }
}

TEST_F(PhotoInputKeyboardTest, aLibraryPickSendsTheUneditedPictureScaledAndClosesTheLibrary) {
    auto keyboard = shown(20);
    pressLibrary(*keyboard, 3, true);
    auto library = presentedLibrary();
    ASSERT_TRUE(library);
    // Both pictures are supplied so that the size tells which was used: 80 × 40 with a maximum of
    // 20 is halved to 40 × 20, while the edited 30 × 30 would give 20 × 20.
    library->userPicksMedia({{pf::UIImagePickerControllerOriginalImage, picture(80, 40)},
                             {pf::UIImagePickerControllerEditedImage, picture(30, 30)}});
    settle();
    ASSERT_EQ(answers.size(), 1u);
    auto sent = sentPicture(answers[0]);
    ASSERT_TRUE(sent);
    EXPECT_NEAR(sent->size().width, 40, 0.5) << "the uncropped picture";
    EXPECT_NEAR(sent->size().height, 20, 0.5);
    expectPlainAnswer(answers[0]);
    // The pick must also close the library, or it would stay over the chat after the answer was
    // sent.
    EXPECT_FALSE(screen->presentedViewController());

    // Media without an unedited picture, or with one of another type, is a skip.
    for (const pf::UIImagePickerInfo& info :
         {pf::UIImagePickerInfo{{"UIImagePickerControllerMediaType", std::string("public.movie")}},
          pf::UIImagePickerInfo{{pf::UIImagePickerControllerOriginalImage, std::string("not a picture")}}}) {
        answers.clear();
        slot->setUserInteractionEnabled(true);  // an answer closed the slot
        pressLibrary(*keyboard, 3, true);
        ASSERT_TRUE(presentedLibrary());
        // The first entry lacks the original-image key and the second holds a string under it;
        // both must end as a skip rather than fail.
        presentedLibrary()->userPicksMedia(info);
        settle();
        ASSERT_EQ(answers.size(), 1u);
        ASSERT_TRUE(answers[0].content.as<OVMessageContent::Skip>());
        EXPECT_EQ(answers[0].content.as<OVMessageContent::Skip>()->text, "No picture");
        EXPECT_FALSE(screen->presentedViewController());
    }
}

TEST_F(PhotoInputKeyboardTest, cancellingTheLibrarySendsNothingAndGivesTheFocusBackToTheTextField) {
    auto keyboard = shown();
    auto field = pf::UIView::make<pf::UITextField>(pf::Rect{0, 0, 200, 30});
    screen->view()->addSubview(field);
    // This is the field the keyboard gives the focus back to after a cancel.
    keyboard->fakeTextField = field;
    pressLibrary(*keyboard, 3, true);
    ASSERT_TRUE(presentedLibrary());
    // Checked before the cancel, so the focus found afterwards must come from the cancel itself.
    EXPECT_FALSE(field->isFirstResponder());

    presentedLibrary()->userCancels();
    settle();
    EXPECT_TRUE(answers.empty());
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_TRUE(field->isFirstResponder());

    // Still usable, once the system keyboard is down: the library again, then a skip.
    field->resignFirstResponder();
    settle();
    pressLibrary(*keyboard, 3, true);
    ASSERT_TRUE(presentedLibrary());
    presentedLibrary()->userCancels();
    settle();
    ASSERT_TRUE(pf::test::tapButton(keyboard->pickerController->skipButton.lock()));
    // One answer in total: both cancelled visits to the library added nothing, and the skip is the
    // single entry.
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(PhotoInputKeyboardTest, withoutShowNothingIsSentOrPresented) {
    auto keyboard = OVPhotoInputKeyboard::make(100, "Skip it");
    std::vector<int> viaSendClosure;
    // This closure is set through a different route from the one passed to show, and it serves to
    // prove that answers do not take that route.
    keyboard->setSendClosure(
        [&viaSendClosure](const OVMessageContent&, const std::vector<OVContextObject>&,
                          const std::shared_ptr<OVMessageSendingOption>&) { viaSendClosure.push_back(1); });
    EXPECT_TRUE(keyboard->sendClosure());
    // Both delegate calls come with valid arguments, so the absence of a show is what keeps the
    // answers from being sent.
    keyboard->imagePickerView(*keyboard->pickerController, picture(10, 10));
    keyboard->imagePickerView(*keyboard->pickerController, std::nullopt);
    // Refused at the prompt: the text answer has nowhere to go.
    pf::SystemPermissions::shared()->setPromptAnswer(PhotoInputKeyboardKind::photoLibrary, false);
    keyboard->imagePickerViewDidPressedPhotoLibrary(*keyboard->pickerController);
    settle();
    // Granted: there is no screen to present the library from.
    keyboard->imagePickerViewDidPressedPhotoLibrary(*keyboard->pickerController);
    settle();
    EXPECT_TRUE(viaSendClosure.empty()) << "answers go only to the closure given to show";
    EXPECT_TRUE(answers.empty());
    EXPECT_FALSE(screen->presentedViewController());
}

TEST_F(PhotoInputKeyboardTest, theLibraryIsNotPresentedOnceTheShowingScreenIsGone) {
    auto other = std::make_shared<pf::UIViewController>();
    auto keyboard = OVPhotoInputKeyboard::make(100, std::nullopt);
    keyboard->setInputView(slot);
    keyboard->show(other, answerClosure());
    settle();
    // Hiding first detaches the picker from the other screen, so that the reset below can release
    // that screen.
    keyboard->hide();
    settle();
    other.reset();
    // The test holds the last reference but one at most, so this confirms that the keyboard did
    // not keep the screen alive and that the case being tested has been reached.
    ASSERT_TRUE(keyboard->fromController.expired());
    // Access is granted here, so a missing permission cannot be the reason that nothing is
    // presented.
    pf::SystemPermissions::shared()->setStatus(PhotoInputKeyboardKind::photoLibrary, 3);
    keyboard->imagePickerViewDidPressedPhotoLibrary(*keyboard->pickerController);
    settle();
    EXPECT_TRUE(answers.empty());
    EXPECT_FALSE(screen->presentedViewController());
}

TEST_F(PhotoInputKeyboardTest, showAndHideNeedTheSlotAndThePickerScreen) {
    // The two preconditions are tried one at a time: first a picker without a slot, then a slot
    // without a picker. Both show and hide throw in either case.
    auto withoutSlot = OVPhotoInputKeyboard::make(100, std::nullopt);
    EXPECT_THROW(withoutSlot->show(screen, answerClosure()), std::exception);
    EXPECT_THROW(withoutSlot->hide(), std::exception);

    auto withoutPicker = std::make_shared<OVPhotoInputKeyboard>();
    withoutPicker->setInputView(slot);
    EXPECT_THROW(withoutPicker->show(screen, answerClosure()), std::exception);
    EXPECT_THROW(withoutPicker->hide(), std::exception);
    // A show that throws must not leave a view behind in the slot.
    EXPECT_TRUE(slot->container->subviews().empty());
}

TEST_F(PhotoInputKeyboardTest, releasingTheKeyboardReleasesItsPickerScreen) {
    auto keyboard = shown();
    std::weak_ptr<OVPhotoInputKeyboard> weakKeyboard = keyboard;
    // Weak pointers observe the two objects without extending their lives.
    std::weak_ptr<OVImagePickerViewController> weakPicker = keyboard->pickerController;
    keyboard->hide();
    settle();
    // The fixture keeps its own reference to the placed keyboard; unless it is dropped as well,
    // the reset below would not release anything.
    currentKeyboard = nullptr;
    keyboard.reset();
    settle();
    EXPECT_TRUE(weakKeyboard.expired());
    // The picker goes together with its keyboard, which shows that neither the screen, the slot
    // nor a pending task still holds it.
    EXPECT_TRUE(weakPicker.expired());
}

}  // namespace
