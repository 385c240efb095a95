/*
 * Checks the alert shortcuts and the alert controller on a root controller in a test window. Taps,
 * key presses and a virtual clock drive them; presentations and posted work advance when the clock
 * runs, so the place of each run in a test decides what has already happened when a check is made.
 * A table describes the shortcuts and one test walks through it. The remaining tests cover the
 * text field, the OK title, the style taken at construction, the dark recolouring and the changes
 * to the message.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "NKExtensions/widgets/NKAlertController.hpp"
#include "NKExtensions/widgets/NKAlertShortcuts.hpp"
#include "platform/gfx/UIFont.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/ControllerDrivers.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/controls/UIVisualEffectView.hpp"
#include "platform/ui/core/UITextField.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace {

using pf::UIAlertActionStyle;

// Gives each test a key window with a root controller to present on. The window and the root are
// initialised in their declarations, so they exist when the constructor body uses them, and
// running the clock there finishes any pending setup before the test begins.
class AlertTest : public pf::test::VirtualClockTest {
protected:
    AlertTest() {
        window->makeKeyAndVisible();
        window->setRootViewController(root);
        clock.runAll();
    }

    std::shared_ptr<NKAlertController> shownAlert() {
        // Null means either that there is no alert or that the newest one is of another class. The
        // table test checks the count before the pointer to tell these apart.
        if (root->presentedAlerts().empty()) {
            return nullptr;
        }
        return std::dynamic_pointer_cast<NKAlertController>(root->presentedAlerts().back());
    }

    std::shared_ptr<pf::UIWindow> window = std::make_shared<pf::UIWindow>(pf::Rect{0, 0, 320, 568});
    std::shared_ptr<pf::UIViewController> root = std::make_shared<pf::UIViewController>();
};

// One row of the shortcut table: how to show the alert, and what must be seen on it and after each
// tap. The entry of `afterTap` at an index belongs to the button at the same index, so both lists
// must have the same length, and `escapePresses` must be a valid index into them.
struct ShortcutCase {
    const char* name;
    std::function<void(pf::UIViewController&, std::vector<std::string>&)> show;
    std::optional<std::string> title;
    std::optional<std::string> message;
    // Title and style of each button, in the order in which the alert lists its actions.
    std::vector<std::pair<std::string, UIAlertActionStyle>> buttons;
    // What a tap on each button leaves in the record.
    std::vector<std::vector<std::string>> afterTap;
    // The button Escape at the window presses.
    std::size_t escapePresses;
};

TEST_F(AlertTest, shortcutsBuildTheirButtonsAndEachTapOrEscapeDoesWhatItsCaseSays) {
    // Makes a closure that appends one word to the given record. It keeps a reference to the
    // record, so the record must outlive the last tap on the alert that holds the closure.
    auto record = [](std::vector<std::string>& log, const char* what) {
        return [&log, what] { log.emplace_back(what); };
    };
    const std::vector<ShortcutCase> cases = {
        {"showAlert",
         [&](pf::UIViewController& vc, std::vector<std::string>& log) {
             nk::showAlert(vc, std::string("Title"), "Message", record(log, "completion"));
         },
         "Title",
         "Message",
         {{"OK", UIAlertActionStyle::default_}},
         {{"completion"}},
         0},
        {"showAlert without completion",
         [](pf::UIViewController& vc, std::vector<std::string>&) { nk::showAlert(vc, std::nullopt, "Only"); },
         std::nullopt,
         "Only",
         {{"OK", UIAlertActionStyle::default_}},
         {{}},
         0},
        {"showError",
         [](pf::UIViewController& vc, std::vector<std::string>&) {
             // Only the error's text is expected on the alert; the domain "test" and the code 4
             // must not show up in the title or the message.
             nk::showError(vc, pf::Error{"test", 4, "The disk is full."});
         },
         std::nullopt,
         "The disk is full.",
         {{"OK", UIAlertActionStyle::cancel}},
         {{}},
         0},
        {"showRetryAlert",
         [&](pf::UIViewController& vc, std::vector<std::string>& log) {
             // The shortcut takes the cancel closure before the retry closure, while the alert
             // lists Retry first. Tap 0 must therefore leave "retry" and tap 1 "cancel", which
             // would reveal swapped closures.
             nk::showRetryAlert(vc, "Failed", record(log, "cancel"), record(log, "retry"));
         },
         std::nullopt,
         "Failed",
         {{"Retry", UIAlertActionStyle::default_}, {"Abort", UIAlertActionStyle::cancel}},
         {{"retry"}, {"cancel"}},
         1},
        {"showRetryAlert without closures",
         [](pf::UIViewController& vc, std::vector<std::string>&) {
             // With null closures both buttons must still work and dismiss; the two empty lists
             // below say that neither tap leaves anything in the record.
             nk::showRetryAlert(vc, "Failed", nullptr, nullptr);
         },
         std::nullopt,
         "Failed",
         {{"Retry", UIAlertActionStyle::default_}, {"Abort", UIAlertActionStyle::cancel}},
         {{}, {}},
         1},
        {"showTextfieldAlert",
         [](pf::UIViewController& vc, std::vector<std::string>& log) {
             // The field starts with "abc" and is not edited, so OK records "text:abc"; Cancel
             // must not call the closure at all.
             nk::showTextfieldAlert(vc, std::string("Bot"), std::string("Its uuid?"), std::string("uuid"),
                                    std::string("abc"),
                                    [&log](const std::string& text) { log.push_back("text:" + text); });
         },
         "Bot",
         "Its uuid?",
         {{"OK", UIAlertActionStyle::default_}, {"Cancel", UIAlertActionStyle::cancel}},
         {{"text:abc"}, {}},
         1},
        {"showNotImplementedFeature",
         [&](pf::UIViewController& vc, std::vector<std::string>& log) {
             // The message is the library's own text, so the row gives only a completion and
             // expects the fixed sentence.
             nk::showNotImplementedFeature(vc, record(log, "completion"));
         },
         std::nullopt,
         "This feature is not available yet.",
         {{"OK", UIAlertActionStyle::default_}},
         {{"completion"}},
         0},
    };
    for (const auto& c : cases) {
        // A tap closes the alert, so each button gets a fresh showing. The retry row, for example,
        // is shown three times: once for each of its two buttons and once for Escape.
        for (std::size_t tap = 0; tap < c.buttons.size(); ++tap) {
            SCOPED_TRACE(std::string(c.name) + ", button " + std::to_string(tap));
            std::vector<std::string> log;
            // Taken before the showing, so that the check below proves that the call presented
            // exactly one alert.
            const auto before = root->presentedAlerts().size();
            c.show(*root, log);
            auto alert = shownAlert();
            ASSERT_EQ(root->presentedAlerts().size(), before + 1);
            ASSERT_NE(alert, nullptr) << "every shortcut shows an NKAlertController";
            EXPECT_EQ(alert->preferredStyle(), pf::UIAlertControllerStyle::alert);
            EXPECT_EQ(alert->title(), c.title);
            EXPECT_EQ(alert->message(), c.message);
            // Asserted rather than expected, because the loop below and the tap index into the
            // actions and would go out of range if one were absent.
            ASSERT_EQ(alert->actions().size(), c.buttons.size());
            for (std::size_t i = 0; i < c.buttons.size(); ++i) {
                EXPECT_EQ(alert->actions()[i]->title(), c.buttons[i].first);
                EXPECT_EQ(alert->actions()[i]->style(), c.buttons[i].second);
            }
            // The clock has not run yet, so the presentation is still in progress. The empty
            // record shows that no closure is called merely by showing the alert.
            EXPECT_TRUE(alert->isBeingPresented());
            EXPECT_TRUE(log.empty());
            // Lets the presentation finish, so the tap meets an alert that is fully shown.
            clock.runAll();
            ASSERT_TRUE(pf::test::tapAlertAction(alert, tap));
            // Checked before the clock runs again: the closure has to be called during the tap
            // itself, not after the dismissal.
            EXPECT_EQ(log, c.afterTap[tap]);
            clock.runAll();
            EXPECT_EQ(root->presentedViewController(), nullptr) << "every button dismisses";
        }

        // Escape at the window closes every shortcut's alert as its cancel button, or its only
        // button, does.
        SCOPED_TRACE(std::string(c.name) + ", Escape");
        std::vector<std::string> log;
        c.show(*root, log);
        clock.runAll();
        ASSERT_NE(shownAlert(), nullptr);
        // The key goes to the window and not to the alert, so this also covers the way from the
        // window to the presented alert. True means that the key was handled.
        EXPECT_TRUE(pf::test::pressKey(*window, pf::UIKey::escape));
        // For the retry row the index is 1, so Escape must leave "cancel", just as a tap on Abort
        // does.
        EXPECT_EQ(log, c.afterTap[c.escapePresses]);
        clock.runAll();
        EXPECT_EQ(root->presentedViewController(), nullptr);
    }
}

TEST_F(AlertTest, textFieldAlertPassesTheFieldAsEditedAndAnEmptyTextForAnEmptyField) {
    std::vector<std::string> texts;
    nk::showTextfieldAlert(*root, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                           [&](const std::string& text) { texts.push_back(text); });
    auto alert = shownAlert();
    ASSERT_EQ(alert->textFields().size(), 1u);
    // No starting text gives an empty string, while a missing placeholder stays absent; the two
    // are not treated alike.
    EXPECT_EQ(alert->textFields()[0]->text(), "");
    EXPECT_EQ(alert->textFields()[0]->placeholder(), std::nullopt);
    pf::test::tapAlertAction(alert, "OK");
    clock.runAll();

    nk::showTextfieldAlert(*root, std::nullopt, std::nullopt, std::string("Name"), std::string("Ann"),
                           [&](const std::string& text) { texts.push_back(text); });
    alert = shownAlert();
    EXPECT_EQ(alert->textFields()[0]->placeholder(), "Name");
    // Edited after the alert is up: the closure must receive "Bea", the text at the time of the
    // tap, and not the starting "Ann".
    alert->textFields()[0]->setText("Bea");
    pf::test::tapAlertAction(alert, "OK");
    // The first entry comes from the untouched empty field, which shows that an empty text is
    // passed on and not swallowed. No clock run is needed, since the closure is called during the
    // tap.
    EXPECT_EQ(texts, (std::vector<std::string>{"", "Bea"}));
}

TEST_F(AlertTest, onlyTheSimpleAlertPassesItsOkTitleThroughTheHostTextsOnceMore) {
    // The host translates the library's text "OK" itself: only showAlert (and so the
    // not-implemented alert) asks for that second translation.
    pf::Bundle::main()->addStrings(pf::Bundle::kDefaultTable, "en", {{"OK", "Okay"}});
    nk::showAlert(*root, std::nullopt, "m");
    EXPECT_EQ(shownAlert()->actions()[0]->title(), "Okay");
    // Each alert is closed and the clock run before the next one is shown, so that the root is
    // free to present again.
    pf::test::tapAlertAction(shownAlert(), 0);
    clock.runAll();
    nk::showNotImplementedFeature(*root);
    EXPECT_EQ(shownAlert()->actions()[0]->title(), "Okay");
    pf::test::tapAlertAction(shownAlert(), 0);
    clock.runAll();
    // The host's "Okay" is still in its table at this point, so the plain "OK" comes from the
    // shortcut not asking for it.
    nk::showError(*root, pf::Error{"d", 1, "e"});
    EXPECT_EQ(shownAlert()->actions()[0]->title(), "OK");
}

TEST_F(AlertTest, styleAndTintAreTheManagersAtConstruction) {
    auto manager = NKUIDefaultAppearanceManager::shared();
    // Green and dark are in force while the alert is constructed and are replaced right
    // afterwards. The alert is never shown, so the checks prove that the constructor alone takes
    // the values and that later changes to the manager do not reach it.
    manager->setMainColor(pf::UIColor::green());
    manager->setDarkTheme(true);
    NKAlertController alert("t", "m", pf::UIAlertControllerStyle::alert);
    manager->setMainColor(pf::UIColor::red());
    manager->setDarkTheme(false);
    EXPECT_TRUE(alert.blackStyle());
    EXPECT_EQ(alert.tintColor(), pf::UIColor::green());
}

class AlertAppearanceTest : public AlertTest {
protected:
    // An alert whose message label is grey, whose first action label is in the tint and whose
    // root view is white: what the dark recolouring looks at.
    std::shared_ptr<NKAlertController> makeAlert(bool black) {
        auto alert =
            std::make_shared<NKAlertController>("Title", "Message", pf::UIAlertControllerStyle::alert);
        alert->addAction(std::make_shared<pf::UIAlertAction>("Tinted", UIAlertActionStyle::default_));
        alert->setBlackStyle(black);
        alert->setTintColor(pf::UIColor::red());
        // The labels belong to the view, so it is loaded before their colours are set. The
        // starting colours differ from the results expected of a recolouring, so that a part left
        // alone can be told from a changed one.
        alert->loadViewIfNeeded();
        alert->messageLabel()->setTextColor(pf::UIColor::darkGray());
        alert->actionLabels()[0]->setTextColor(pf::UIColor::red());
        alert->view()->setBackgroundColor(pf::UIColor::white());
        return alert;
    }
};

TEST_F(AlertAppearanceTest, withoutBlackStyleOnlyTheTintIsSet) {
    auto alert = makeAlert(false);
    root->present(alert, true);
    clock.runAll();
    // The tint is applied in either style, while the grey message, the white background and the
    // effect must stay as they were.
    EXPECT_EQ(alert->view()->ownTintColor(), pf::UIColor::red());
    EXPECT_EQ(alert->messageLabel()->textColor(), pf::UIColor::darkGray());
    EXPECT_EQ(alert->view()->backgroundColor(), pf::UIColor::white());
    EXPECT_NE(alert->effectView()->effect(), (pf::UIBlurEffect{pf::UIBlurEffect::Style::dark}));
}

TEST_F(AlertAppearanceTest, blackStyleRecoloursWhenShownAndOnceMoreOnALaterTurn) {
    auto alert = makeAlert(true);
    root->present(alert, true);
    // These checks come before the clock runs, so the first recolouring has to happen within the
    // call that presents. The red action label keeps its colour because it equals the tint; the
    // grey message does not and turns white.
    EXPECT_EQ(alert->view()->ownTintColor(), pf::UIColor::red());
    EXPECT_EQ(alert->messageLabel()->textColor(), pf::UIColor::white());
    EXPECT_EQ(alert->titleLabel()->textColor(), pf::UIColor::white());
    EXPECT_EQ(alert->actionLabels()[0]->textColor(), pf::UIColor::red());
    EXPECT_EQ(alert->view()->backgroundColor(), pf::UIColor::clear());
    EXPECT_EQ(alert->effectView()->effect(), (pf::UIBlurEffect{pf::UIBlurEffect::Style::dark}));

    // What the platform redraws right after the appearance is recoloured on the next turn.
    alert->messageLabel()->setTextColor(pf::UIColor::black());
    // Runs the later turn. The message was set to black after the first pass, so white here can
    // come only from a second one.
    clock.runAll();
    EXPECT_EQ(alert->messageLabel()->textColor(), pf::UIColor::white());

    // A change of style after construction counts at the next appearance.
    pf::test::tapAlertAction(alert, 0);
    // Finishes the dismissal, so that the same alert can be presented a second time.
    clock.runAll();
    // The tint moves from red to blue. The message is set to blue and so matches the new tint and
    // is kept, while the action label still has the red of the first showing, no longer matches
    // and turns white.
    alert->setTintColor(pf::UIColor::blue());
    alert->messageLabel()->setTextColor(pf::UIColor::blue());
    root->present(alert, false);
    EXPECT_EQ(alert->view()->ownTintColor(), pf::UIColor::blue());
    EXPECT_EQ(alert->messageLabel()->textColor(), pf::UIColor::blue());
    EXPECT_EQ(alert->actionLabels()[0]->textColor(), pf::UIColor::white());
}

TEST_F(AlertTest, imageGoesAroundTheMessageShownAndBoldMarkupIsApplied) {
    pf::UIImage image(std::make_shared<pf::Bitmap>(2, 2));
    NKAlertController above("t", "word", pf::UIAlertControllerStyle::alert);
    above.insertImage(image, NKAlertImagePosition::aboveMessage);
    ASSERT_TRUE(above.attributedMessage());
    EXPECT_EQ(above.attributedMessage()->string().substr(0, 2), " \n");
    // The last six characters are two line breaks and the four letters of "word", so the text must
    // close the string with an empty line before it.
    EXPECT_EQ(above.attributedMessage()->string().substr(above.attributedMessage()->string().size() - 6),
              "\n\nword");

    NKAlertController bold("t", "a [b]big[/b] deal", pf::UIAlertControllerStyle::alert);
    bold.highlightBoldTag();
    ASSERT_TRUE(bold.attributedMessage());
    EXPECT_EQ(bold.attributedMessage()->string(), "a big deal");
    // In "a big deal" position 0 is the plain "a" and position 2 is the "b" of "big", the first
    // character that was inside the markup.
    const auto plainFont = bold.attributedMessage()->attributes(0).font;
    const auto boldFont = bold.attributedMessage()->attributes(2).font;
    ASSERT_TRUE(plainFont && boldFont);
    EXPECT_FALSE(plainFont->isBold());
    EXPECT_TRUE(boldFont->isBold());
    // Bold changes the weight only; the size must remain that of the body text style.
    EXPECT_EQ(boldFont->pointSize(), pf::UIFont::preferred(pf::UIFont::TextStyle::body).pointSize());
    bold.insertImage(image, NKAlertImagePosition::belowMessage);
    // "a big deal" has ten characters and the line break is the eleventh. Had the plain message
    // been used, the string would begin with "a [b]big".
    EXPECT_EQ(bold.attributedMessage()->string().substr(0, 11), "a big deal\n")
        << "the image goes around the bold message, not the plain one";

    NKAlertController none("t", std::nullopt, pf::UIAlertControllerStyle::alert);
    none.highlightBoldTag();
    // Without a message there is no markup to apply, so no attributed message is created.
    EXPECT_FALSE(none.attributedMessage());
    none.insertImage(image, NKAlertImagePosition::belowMessage);
    ASSERT_TRUE(none.attributedMessage());
    // A missing message counts as empty text for the image, so the string starts directly with the
    // line break that would follow the message.
    EXPECT_EQ(none.attributedMessage()->string().substr(0, 1), "\n");
}

}  // namespace
