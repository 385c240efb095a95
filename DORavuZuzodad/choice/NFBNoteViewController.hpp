// The form library's screen for reading or editing one free text, such as a note: the text in a
// full text view, with the keyboard opened at once when the text may be edited (on the next
// main-loop turn when the view is not in a window yet as it loads, as during a push). Going back is
// saving: when the screen is popped from its navigation controller and its text differs from
// the text it was given (compared as optional texts, so a missing initial text differs even
// from an empty one), `dismissBlock` receives the text. Nothing is reported when the text is
// unchanged, when another screen is pushed on top or presented over it, or when a modally
// presented editor is dismissed. Nothing is validated.
//
// The screen is the scene "NoteViewController" of the library's storyboard "NFBNote" (the
// host's storyboard of that name when it has one), which connects the `textView` outlet;
// `controller(...)` makes and fills it. The screen keeps no copy of the edited text besides
// the text view's; it owns its text view and its block. When it goes it traces
// "NFBNoteViewController deallocated.". Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/core/UITextView.hpp"

class NFBNoteViewController : public pf::UIViewController {
public:
    using DismissBlock = std::function<void(const std::string& text)>;

    NFBNoteViewController() = default;
    // init(nibName:bundle:).
    NFBNoteViewController(std::optional<std::string> nibName, std::shared_ptr<pf::Bundle> bundle)
        : pf::UIViewController(std::move(nibName), std::move(bundle)) {}
    ~NFBNoteViewController() override;

    // Outlet: the text area, connected by the storyboard.
    std::shared_ptr<pf::UITextView> textView;
    // The text shown when the view loads, and compared when the screen is left.
    std::optional<std::string> initialText;
    // The screen's title.
    std::optional<std::string> barTitle;
    // Receives the text when the screen is popped with a changed text.
    DismissBlock dismissBlock;
    // The text cannot be edited and the keyboard does not open.
    bool readOnlyMode = false;

    // The editor from the storyboard with `initialText` = text, `barTitle` = title,
    // `dismissBlock` and `readOnlyMode` = readOnly, to be pushed onto a navigation controller.
    // A storyboard whose scene is not an NFBNoteViewController is a programming error.
    static std::shared_ptr<pf::UIViewController> controller(std::optional<std::string> title,
                                                            std::optional<std::string> text,
                                                            bool readOnly = false,
                                                            DismissBlock dismissBlock = nullptr);

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
};
