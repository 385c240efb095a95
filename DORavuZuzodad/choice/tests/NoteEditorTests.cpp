/*
 * Checks the note editor inside a navigation controller, with animated pushes and pops run to
 * their end on the virtual clock. The factory fills an editor from the storyboard, pushing it
 * loads its view, and the text comes back through the block when the editor itself is popped with
 * a text that differs from the initial one. The fixture collects those texts in handedBack and the
 * trace lines in printed.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "DORavuZuzodad/choice/NFBNoteViewController.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/runtime/Trace.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/TextInputDriver.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"
#include "platform/ui/controllers/UINavigationItem.hpp"
#include "platform/ui/controllers/UIStoryboard.hpp"
#include "platform/ui/core/UIApplication.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace {

class NoteEditorTest : public pf::test::VirtualClockTest {
protected:
    std::shared_ptr<pf::UIWindow> window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, 375, 667});
    std::shared_ptr<pf::UINavigationController> navigation =
        std::make_shared<pf::UINavigationController>(std::make_shared<pf::UIViewController>());
    std::vector<std::string> handedBack;
    std::vector<std::string> printed;

    // Trace output goes into printed for the life of the fixture. The earlier redirect is kept so
    // that the destructor can put it back.
    NoteEditorTest() {
        pf::Bundle::setMain(pf::Bundle::inMemory("Host", "com.example.host"));
        pf::UIApplication::shared().setDelegateWindow(window);
        window->makeKeyAndVisible();
        window->setRootViewController(navigation);
        m_previousOutput =
            pf::setTraceRedirect([this](std::string_view line) { printed.emplace_back(line); });
    }
    ~NoteEditorTest() override {
        // The controllers are let go while the redirect is still in place, so an editor that
        // prints as it is destroyed still writes to printed. The redirect captures this, so it
        // must be replaced before the fixture is gone.
        window->setRootViewController(nullptr);
        navigation.reset();
        pf::setTraceRedirect(m_previousOutput);
    }

    // The editor pushed on screen, reporting into `handedBack`.
    std::shared_ptr<NFBNoteViewController> push(std::optional<std::string> text, bool readOnly = false) {
        auto screen = NFBNoteViewController::controller(
            "Note", std::move(text), readOnly, [this](const std::string& t) { handedBack.push_back(t); });
        auto editor = std::dynamic_pointer_cast<NFBNoteViewController>(screen);
        navigation->pushViewController(screen, true);
        // Runs the animated push to its end, so that the editor has appeared by the time it is
        // returned.
        clock.runAll();
        return editor;
    }

    void goBack() {
        navigation->popViewController(true);
        clock.runAll();
    }

private:
    pf::TraceRedirect m_previousOutput;
};

TEST_F(NoteEditorTest, theFactoryFillsTheStoryboardsEditorWithoutLoadingIt) {
    bool called = false;
    auto screen = NFBNoteViewController::controller("Title", "Some text", true,
                                                    [&](const std::string&) { called = true; });
    auto editor = std::dynamic_pointer_cast<NFBNoteViewController>(screen);
    ASSERT_TRUE(editor);
    // The factory stores its arguments on the editor without loading the view; the text view
    // outlet is connected by the load further down.
    EXPECT_FALSE(editor->isViewLoaded());
    EXPECT_EQ(editor->barTitle, "Title");
    EXPECT_EQ(editor->initialText, "Some text");
    EXPECT_TRUE(editor->readOnlyMode);
    ASSERT_TRUE(editor->dismissBlock);
    EXPECT_EQ(editor->storyboard()->name(), "NFBNote");
    editor->loadViewIfNeeded();
    ASSERT_TRUE(editor->textView) << "the storyboard connects the outlet";
    EXPECT_TRUE(editor->textView->isDescendant(editor->view().get()));
    EXPECT_FALSE(called);

    auto plain = std::dynamic_pointer_cast<NFBNoteViewController>(
        NFBNoteViewController::controller(std::nullopt, std::nullopt));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->readOnlyMode);
    EXPECT_FALSE(plain->dismissBlock);
}

TEST_F(NoteEditorTest, anEditableNoteOpensWithItsTextTitleAndKeyboard) {
    auto editor = push("Buy milk");
    EXPECT_EQ(editor->title(), "Note");
    EXPECT_EQ(editor->textView->text(), "Buy milk");
    EXPECT_TRUE(editor->textView->isEditable());
    EXPECT_TRUE(editor->textView->isFirstResponder()) << "the keyboard opens with the screen";
    EXPECT_EQ(editor->navigationItem()->largeTitleDisplayMode, pf::UILargeTitleDisplayMode::never);
}

TEST_F(NoteEditorTest, theTextStartsUnderTheBarsAndReachesTheBottom) {
    auto editor = push("Buy milk");
    window->layoutIfNeeded();
    const auto& text = *editor->textView;
    // Converting to nullptr gives window coordinates, so the edges can be compared with the 375 by
    // 667 window.
    const pf::Rect inWindow = text.convert(text.bounds(), nullptr);
    EXPECT_EQ(inWindow.minY(), 64) << "the first line is not hidden under the navigation bar";
    EXPECT_EQ(inWindow.maxY(), 667);
    EXPECT_EQ(inWindow.width(), 375);
}

TEST_F(NoteEditorTest, beforeSystemElevenLargeTitlesAreLeftAlone) {
    // The version is changed before the push, so that the editor is set up as on system 10. The
    // display mode then keeps its automatic value.
    pf::PlatformInfo::current().osMajor = 10;
    auto editor = push("x");
    EXPECT_EQ(editor->navigationItem()->largeTitleDisplayMode, pf::UILargeTitleDisplayMode::automatic);
}

TEST_F(NoteEditorTest, goingBackHandsBackOnlyAChangedText) {
    struct Case {
        const char* name;
        std::optional<std::string> initial;
        int erase;
        const char* typed;
        std::vector<std::string> expected;
    };
    // Erasing comes before typing. "edited back" removes "milk" and types it again, so the text
    // equals the initial one and nothing is reported, whereas "emptied" ends as "", which differs
    // from "ab". With no initial text even an untouched note reports "", because a missing text is
    // not equal to an empty one.
    const Case cases[] = {
        {"edited", std::string("Buy milk"), 0, " and eggs", {"Buy milk and eggs"}},
        {"edited back", std::string("Buy milk"), 4, "milk", {}},
        {"untouched", std::string("Buy milk"), 0, "", {}},
        {"emptied", std::string("ab"), 2, "", {""}},
        {"no initial text, untouched", std::nullopt, 0, "", {""}},
        {"empty initial text, untouched", std::string(""), 0, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        handedBack.clear();
        auto editor = push(c.initial);
        pf::test::backspace(*editor->textView, c.erase);
        pf::test::type(*editor->textView, c.typed);
        EXPECT_TRUE(handedBack.empty()) << "nothing before going back";
        goBack();
        EXPECT_EQ(handedBack, c.expected);
    }
}

TEST_F(NoteEditorTest, aReadOnlyNoteKeepsItsTextAndTheKeyboardClosed) {
    auto editor = push("Fixed");
    goBack();
    // The same text is opened again as read-only after an editable editor has had the keyboard,
    // and the keyboard stays closed.
    editor = push("Fixed", true);
    EXPECT_FALSE(editor->textView->isEditable());
    EXPECT_FALSE(editor->textView->isFirstResponder());
    EXPECT_FALSE(editor->textView->becomeFirstResponder());
    goBack();
    EXPECT_TRUE(handedBack.empty());

    // Read-only mode does not silence the block: the current text is still compared with the
    // initial one.
    push(std::nullopt, true);
    goBack();
    EXPECT_EQ(handedBack, std::vector<std::string>{""}) << "a missing text differs from the empty one";
}

TEST_F(NoteEditorTest, onlyTheEditorsOwnPopReports) {
    auto editor = push("a");
    pf::test::type(*editor->textView, "b");

    // The editor is covered here but stays on the navigation stack, so its changed text is held
    // back until its own pop.
    auto above = std::make_shared<pf::UIViewController>();
    navigation->pushViewController(above, true);
    clock.runAll();
    goBack();
    EXPECT_TRUE(handedBack.empty()) << "pushing and popping a screen above reports nothing";

    auto presented = std::make_shared<pf::UIViewController>();
    editor->present(presented, true);
    clock.runAll();
    presented->dismiss(true);
    clock.runAll();
    EXPECT_TRUE(handedBack.empty()) << "a screen presented over it reports nothing";

    // The single report comes now, with the typed "b" after the initial "a". An earlier report
    // would show up as an extra entry.
    goBack();
    EXPECT_EQ(handedBack, std::vector<std::string>{"ab"});
}

TEST_F(NoteEditorTest, aPresentedEditorReportsNothingWhenDismissed) {
    auto screen = NFBNoteViewController::controller(
        std::nullopt, "a", false, [this](const std::string& t) { handedBack.push_back(t); });
    auto editor = std::dynamic_pointer_cast<NFBNoteViewController>(screen);
    // The editor leaves by dismissal and not by a pop, so the changed text "ab" is not handed
    // back.
    navigation->present(screen, true);
    clock.runAll();
    pf::test::type(*editor->textView, "b");
    screen->dismiss(true);
    clock.runAll();
    EXPECT_TRUE(handedBack.empty());
}

TEST_F(NoteEditorTest, withoutABlockLeavingDoesNothingAndTheEditorSaysWhenItGoes) {
    {
        // The inner scope drops the local pointers. One held past goBack would keep the editor
        // alive, and its closing line would not be printed in time for the check.
        auto screen = NFBNoteViewController::controller("t", std::nullopt);
        navigation->pushViewController(screen, false);
        clock.runAll();
        auto editor = std::dynamic_pointer_cast<NFBNoteViewController>(screen);
        pf::test::type(*editor->textView, "changed");
    }
    goBack();
    // Comparing the whole vector shows that the line is printed once and that nothing else is
    // traced.
    EXPECT_EQ(printed, std::vector<std::string>{"NFBNoteViewController deallocated."});
}

}  // namespace
