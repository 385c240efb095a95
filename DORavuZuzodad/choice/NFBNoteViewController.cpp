/*
 * Makes, fills and closes the note editor. The factory takes the scene from the storyboard and
 * stores its arguments in the fields; viewDidLoad() later copies them into the title and the text
 * view, and viewWillDisappear() compares the text view's content with `initialText` to decide
 * whether to report. The fields therefore have to be set before the view loads.
 */
#include "DORavuZuzodad/choice/NFBNoteViewController.hpp"

#include "DORavuZuzodad/choice/NFBNoteResources.hpp"
#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "NKExtensions/core/DispatchMainAfter.hpp"
#include "NKExtensions/ui/UIStoryboardHelpers.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/runtime/Trace.hpp"
#include "platform/ui/controllers/UINavigationItem.hpp"

NFBNoteViewController::~NFBNoteViewController() {
    pf::trace(className() + " deallocated.");
}

std::shared_ptr<pf::UIViewController> NFBNoteViewController::controller(std::optional<std::string> title,
                                                                        std::optional<std::string> text,
                                                                        bool readOnly,
                                                                        DismissBlock dismissBlock) {
    // Has to come before the lookup below, which finds the storyboard by name; repeated calls add
    // nothing.
    nfb::registerNoteResources();
    auto made = nk::controller(nfb::kNFBNoteStoryboardName, std::string(nfb::kNFBNoteSceneIdentifier),
                               DORavuZuzodadBundle());
    auto editor = std::dynamic_pointer_cast<NFBNoteViewController>(made);
    pf::precondition(editor != nullptr,
                     "the scene NoteViewController of NFBNote is not an NFBNoteViewController");
    // viewDidLoad() reads the title, text and read-only flag once, so changing these fields after
    // loading does not alter the visible screen.
    editor->initialText = std::move(text);
    editor->barTitle = std::move(title);
    editor->dismissBlock = std::move(dismissBlock);
    editor->readOnlyMode = readOnly;
    return editor;
}

void NFBNoteViewController::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    setTitle(barTitle);
    if (textView) {
        textView->setText(initialText);
        textView->setEditable(!readOnlyMode);
    }
    if (pf::PlatformInfo::current().osMajor >= 11) {
        navigationItem()->largeTitleDisplayMode = pf::UILargeTitleDisplayMode::never;
    }
    // The order of the tests matters: a read-only editor never asks for the keyboard, and a
    // refusal is retried only when the view has no window.
    if (!readOnlyMode && textView && !textView->becomeFirstResponder() && !textView->window()) {
        // A pushed screen loads its view before the view enters the window, and a view
        // outside a window cannot take the keyboard: ask again once the push has placed it.
        std::weak_ptr<NFBNoteViewController> weakSelf =
            std::static_pointer_cast<NFBNoteViewController>(shared_from_this());
        // The weak reference lets the screen go before the delayed turn runs. Editability is
        // tested again, because it may have changed by then.
        nk::dispatchMainAfter(0, [weakSelf] {
            auto self = weakSelf.lock();
            if (self && self->textView && self->textView->isEditable()) {
                (void)self->textView->becomeFirstResponder();
            }
        });
    }
}

// `initialText` is not updated after a report, so the comparison is always with the text the
// editor was given.
void NFBNoteViewController::viewWillDisappear(bool animated) {
    pf::UIViewController::viewWillDisappear(animated);
    // Only a pop reports; without its text view the screen has no text to hand back.
    if (!isMovingFromParent() || !textView) {
        return;
    }
    const std::optional<std::string> current = textView->text();
    if (initialText != current && dismissBlock) {
        dismissBlock(*current);
    }
}
