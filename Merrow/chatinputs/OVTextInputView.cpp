/*
 * Builds the bar from its nib and turns each user edit into a new size and, a moment later, a
 * height report. An edit arrives in textViewDidChange, which invalidates the intrinsic size; the
 * next layout asks intrinsicContentSize, which measures the text and also sets the text view's
 * scrolling and height constraint. The delayed check then compares the resulting frame with
 * `lastHeight`, the state that the edit and the check share. awakeFromNib stops on a missing
 * outlet, so the other methods use the required ones without testing them.
 */
#include "Merrow/chatinputs/OVTextInputView.hpp"

#include <limits>

#include "Merrow/chatinputs/ChatInputsResources.hpp"
#include "Merrow/theme/MerrowBundle.hpp"
#include "Merrow/theme/OVAppearanceManager.hpp"
#include "NKExtensions/core/DispatchMainAfter.hpp"
#include "NKExtensions/ui/UIViewHelpers.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/ui/lists/UINib.hpp"

namespace {

// In seconds. The wait gives the layout requested by the edit time to run; a check made at once
// would still read the old frame height.
constexpr double kSizeCheckDelay = 0.05;
// The bar is this much taller than its text view.
constexpr pf::CGFloat kVerticalMargins = 16;

// Switches scrolling only when it changes: the switch invalidates the text view's size, which
// would otherwise ask for another layout pass after every pass that measures the bar.
void setScrolling(pf::UITextView& textView, bool enabled) {
    if (textView.isScrollEnabled() != enabled) {
        textView.setScrollEnabled(enabled);
    }
}

}  // namespace

std::shared_ptr<OVTextInputView> OVTextInputView::view(std::optional<std::string> placeholder,
                                                       const std::string& xibName, Closure leftButtonClosure,
                                                       SendClosure sendClosure) {
    ov::registerChatInputsResources();
    auto nib = pf::UINib::named(xibName, ov::MerrowBundle(), pf::LookupPolicy::libraryOnly);
    if (!nib) {
        pf::fatal("OVTextInputView: no nib \"" + xibName + "\" in the framework's bundle");
    }
    // Only the first top-level object is looked at. An empty nib and a first object of another
    // class both end as null and stop below.
    const auto views = nib->instantiate();
    auto bar = views.empty() ? nullptr : std::dynamic_pointer_cast<OVTextInputView>(views.front());
    if (!bar) {
        pf::fatal("OVTextInputView: the nib \"" + xibName + "\" holds no text bar");
    }
    bar->sendClosure = std::move(sendClosure);
    if (bar->placeholderLabel) {
        bar->placeholderLabel->setText(std::move(placeholder));
    }
    bar->leftButtonClosure = std::move(leftButtonClosure);
    bar->textInput->setText(std::string());
    return bar;
}

std::shared_ptr<OVTextInputView> OVTextInputView::view(std::optional<std::string> placeholder,
                                                       SendClosure sendClosure) {
    return view(std::move(placeholder), kDefaultXibName, nullptr, std::move(sendClosure));
}

void OVTextInputView::awakeFromNib() {
    pf::UIView::awakeFromNib();
    // These four are dereferenced without a test from here on. The placeholder label may be
    // absent, so each use of it is guarded.
    if (!textInput || !attachmentButton || !sendButton || !inputContainer) {
        pf::fatal("OVTextInputView: the nib lacks the text view, a button or the input background");
    }
    auto appearance = OVAppearanceManager::shared()->appearance;
    if (!appearance || !appearance->inputAppearance) {
        pf::fatal("OVTextInputView: no chat theme with input images is installed");
    }
    // shared_from_this() needs the bar to be held by a shared_ptr already, so this cannot move
    // into the constructor.
    textInput->emojiDelegate = std::static_pointer_cast<OVTextInputView>(shared_from_this());
    if (auto imageView = attachmentButton->imageView()) {
        imageView->setContentMode(pf::UIViewContentMode::scaleAspectFit);
        imageView->setTintColor(appearance->mainTintColor);
    }
    if (auto imageView = sendButton->imageView()) {
        imageView->setTintColor(appearance->mainTintColor);
    }
    sendButton->setImage(appearance->inputAppearance->sendIcon, pf::UIControlState::normal);
    textInput->setTintColor(appearance->mainTintColor);
    inputContainer->setImage(appearance->inputAppearance->inputTextContainer);
    refreshUI();
}

void OVTextInputView::setupInputView() {
    setAutoresizingMask(autoresizingMask() | pf::UIViewAutoresizing::flexibleHeight);
    textInput->emojiDelegate = std::static_pointer_cast<OVTextInputView>(shared_from_this());
    textInput->setScrollEnabled(false);
    sendButton->setEnabled(false);
}

void OVTextInputView::refreshUI() {
    // Nothing is trimmed: a single space counts as text, hides the placeholder and enables
    // sending.
    const bool empty = textInput->text().empty();
    if (placeholderLabel) {
        placeholderLabel->setHidden(!empty);
    }
    sendButton->setEnabled(!empty);
}

void OVTextInputView::textViewDidChange(pf::UITextView&) {
    // A later edit must not take the place of the height the pending check compares with: the
    // layout pass between the two edits may already have grown the bar.
    if (m_pendingSizeChecks == 0) {
        lastHeight = frame().size.height;
    }
    invalidateIntrinsicContentSize();
    refreshUI();
    auto self = std::static_pointer_cast<OVTextInputView>(shared_from_this());
    // Example: the bar is 56 high at the first edit and is laid out at 76 before a second edit.
    // The second edit keeps 56, so the first check sees 76 against 56 and reports; the second
    // check finds 76 on both sides and stays silent.
    ++m_pendingSizeChecks;
    // The closure holds the bar strongly, so the bar lives at least until the check has run.
    nk::dispatchMainAfter(kSizeCheckDelay, [self] {
        --self->m_pendingSizeChecks;
        self->notifySizeChangeIfNecessary();
    });
}

void OVTextInputView::notifySizeChangeIfNecessary() {
    const pf::CGFloat height = frame().size.height;
    if (lastHeight != height) {
        // Stored before the call, so a closure that leads back here at the same height does not
        // report it twice.
        lastHeight = height;
        if (sizeDidChangeClosure) {
            sizeDidChangeClosure();
        }
    }
}

void OVTextInputView::sendButtonAction(pf::NSObject&) {
    sendAction();
}

void OVTextInputView::attachmentButtonPressed(pf::NSObject&) {
    if (leftButtonClosure) {
        leftButtonClosure();
    }
}

void OVTextInputView::sendAction() {
    // Disabled before the closure runs, so a refreshUI() triggered from the closure has the last
    // word on the button.
    sendButton->setEnabled(false);
    if (sendClosure) {
        sendClosure(textInput->text());
    }
    // The closure may have changed the text, so the size is measured again.
    invalidateIntrinsicContentSize();
}

pf::Size OVTextInputView::intrinsicContentSize() const {
    // Measured at the text view's current width with no limit on height, so the result follows the
    // width given by the last layout.
    const pf::CGFloat fitted =
        textInput
            ->sizeThatFits(pf::Size{textInput->bounds().size.width, std::numeric_limits<pf::CGFloat>::max()})
            .height;
    const auto heightConstraint = nk::getHeightConstraint(*textInput);
    // A fitted height of 40 sets the constraint to 40 and makes the bar 56 high; a fitted height
    // of 300 sets the constraint to 136, keeps the bar at 152 and lets the text scroll.
    if (fitted < MAX_TEXT_VIEW_HEIGHT) {
        setScrolling(*textInput, false);
        if (heightConstraint) {
            heightConstraint->setConstant(fitted);
        }
        return pf::Size{bounds().size.width, fitted + kVerticalMargins};
    }
    if (heightConstraint) {
        heightConstraint->setConstant(MAX_TEXT_VIEW_HEIGHT - kVerticalMargins);
    }
    setScrolling(*textInput, true);
    return pf::Size{bounds().size.width, MAX_TEXT_VIEW_HEIGHT};
}
