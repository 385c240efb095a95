/*
 * Builds the one-line answer bar in code under a nib name, judges its text by the rules and hands
 * an accepted text to the owner. view() registers the nib, instantiates it and only then stores
 * the rules and the closure, while awakeFromNib() checks the outlets that the other methods use
 * unchecked. Edits and failed sends meet in refreshUIAnimated(), which compares the row on screen
 * with the current complaint and picks a plain or an animated update. sendAction() is the common
 * end of the button and the return key, and two flags steer it: one lets complaints show, the
 * other closes the bar after its answer.
 */
#include "Merrow/chatinputs/OVTextFieldInputView.hpp"

#include <any>

#include "Merrow/chatinputs/ValidationConditionCheck.hpp"
#include "Merrow/theme/MerrowBundle.hpp"
#include "Merrow/theme/OVAppearanceManager.hpp"
#include "NKExtensions/core/DispatchMainAfter.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/ResourceRegistry.hpp"
#include "platform/ui/core/Selector.hpp"
#include "platform/ui/core/UIStackView.hpp"
#include "platform/ui/lists/UINib.hpp"

namespace {

constexpr double kErrorAnimationDuration = 0.3;
// Far shorter than the animation, so the owner hears of the new height while the row is still
// moving.
constexpr double kSizeNoticeDelay = 0.01;

// The bar: a vertical stack pinned to its edges holding the input row (52 points: the
// background image inset by 8 and 4 points, the field and the 36-point send button on the
// right) and the error row (the label 4 points from its top and bottom and 16 from its
// sides). Hiding the error row takes its height out of the bar.
std::vector<std::shared_ptr<pf::UIView>> makeTextFieldInputView(const std::shared_ptr<pf::UIResponder>&) {
    constexpr auto kFlexibleSize =
        pf::UIViewAutoresizing::flexibleWidth | pf::UIViewAutoresizing::flexibleHeight;
    auto bar = pf::UIView::make<OVTextFieldInputView>(pf::Rect{0, 0, 320, 52});
    bar->setBackgroundColor(pf::UIColor::clear());

    auto stack = pf::UIView::make<pf::UIStackView>(pf::Rect{0, 0, 320, 52});
    stack->setAxis(pf::UILayoutConstraintAxis::vertical);
    stack->setAlignment(pf::UIStackViewAlignment::fill);
    // The pins below set the stack's frame. Constraints derived from its 320-point starting frame
    // would fight them at any other width.
    stack->setTranslatesAutoresizingMaskIntoConstraints(false);
    bar->addSubview(stack);
    bar->addConstraints({stack->topAnchor().constraint(bar->topAnchor()),
                         bar->bottomAnchor().constraint(stack->bottomAnchor()),
                         stack->leadingAnchor().constraint(bar->leadingAnchor()),
                         bar->trailingAnchor().constraint(stack->trailingAnchor())});

    auto inputRow = pf::UIView::make(pf::Rect{0, 0, 320, 52});
    // The row's subviews are placed by frames and autoresizing masks, which give the stack no
    // height to work with, so the row has to state its own.
    inputRow->addConstraint(inputRow->heightAnchor().constraint(52.0));
    auto background = pf::UIView::make<pf::UIImageView>(pf::Rect{8, 4, 304, 44});
    background->setAutoresizingMask(kFlexibleSize);
    // Margins in the 320-point row stay fixed while the width stretches. In a row 375 points wide
    // the field grows from 240 to 295 and ends at 315, and the button moves from x 268 to 323,
    // which keeps the 8-point gap.
    auto field = NFBTextField::make(pf::Rect{20, 8, 240, 36});
    field->setAutoresizingMask(pf::UIViewAutoresizing::flexibleWidth);
    field->setFont(pf::UIFont::system(17));
    field->setBorderStyle(pf::UITextBorderStyle::none);
    field->addTarget(bar, pf::Selector("editingDidChanged:", &OVTextFieldInputView::editingDidChanged),
                     pf::UIControlEvents::editingChanged);
    field->setDelegate(bar);
    auto send = pf::UIView::make<pf::UIButton>(pf::Rect{268, 8, 36, 36});
    send->setAutoresizingMask(pf::UIViewAutoresizing::flexibleLeftMargin);
    send->addTarget(bar, pf::Selector("sendButton:", &OVTextFieldInputView::sendButtonAction),
                    pf::UIControlEvents::touchUpInside);
    // Subview order is drawing order: the background goes in first so that it lies beneath the
    // field and the button.
    for (const auto& part : std::vector<std::shared_ptr<pf::UIView>>{background, field, send}) {
        inputRow->addSubview(part);
    }

    auto errorRow = pf::UIView::make(pf::Rect{0, 52, 320, 24});
    auto label = pf::UIView::make<pf::UILabel>(pf::Rect{16, 4, 288, 16});
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setFont(pf::UIFont::system(13));
    label->setTextColor(pf::UIColor::red());
    errorRow->addSubview(label);
    // The container's bottom and trailing edges come first so that the insets are positive. With a
    // label 16 points tall the row takes 4 + 16 + 4 = 24 points, and the bar grows from 52 to 76.
    errorRow->addConstraints({label->topAnchor().constraint(errorRow->topAnchor(), 4),
                              errorRow->bottomAnchor().constraint(label->bottomAnchor(), 4),
                              label->leadingAnchor().constraint(errorRow->leadingAnchor(), 16),
                              errorRow->trailingAnchor().constraint(label->trailingAnchor(), 16)});

    stack->addArrangedSubview(inputRow);
    stack->addArrangedSubview(errorRow);

    // Assigned by hand in place of a nib's connections. awakeFromNib() stops the program if one of
    // these five is empty.
    bar->textInput = field;
    bar->errorLabel = label;
    send->accessibilityIdentifier = "send";
    bar->sendButton = send;
    bar->inputContainer = background;
    bar->errorLabelContainer = errorRow;
    return {bar};
}

}  // namespace

namespace ov {

void registerTextFieldInputViewNib() {
    auto bundle = MerrowBundle();
    if (!pf::ResourceRegistry::shared()->has(pf::kNibKind, bundle->name(),
                                             OVTextFieldInputView::kDefaultXibName)) {
        pf::UINib::registerNib(OVTextFieldInputView::kDefaultXibName, makeTextFieldInputView, bundle);
    }
}

}  // namespace ov

std::shared_ptr<OVTextFieldInputView> OVTextFieldInputView::view(
    std::optional<std::string> placeholder, const std::string& xibName,
    std::vector<OVValidationCondition> validation, SendClosure sendClosure) {
    // Has to precede the lookup, or the first bar made with the default name would find no nib.
    ov::registerTextFieldInputViewNib();
    auto nib = pf::UINib::named(xibName, ov::MerrowBundle(), pf::LookupPolicy::libraryOnly);
    if (!nib) {
        pf::fatal("OVTextFieldInputView: no nib \"" + xibName + "\" in the framework's bundle");
    }
    const auto views = nib->instantiate();
    // An empty nib and a first view of another class both end up as null here, so one check covers
    // them.
    auto bar = views.empty() ? nullptr : std::dynamic_pointer_cast<OVTextFieldInputView>(views.front());
    if (!bar) {
        pf::fatal("OVTextFieldInputView: the nib \"" + xibName + "\" holds no validated text bar");
    }
    // The rules arrive after awakeFromNib() has run refreshUI(). That is in order because
    // refreshUI() returns before reading them while no send has been tried.
    bar->sendClosure = std::move(sendClosure);
    bar->validation = std::move(validation);
    bar->textInput->setPlaceholder(std::move(placeholder));
    bar->textInput->setText(std::string());
    return bar;
}

std::shared_ptr<OVTextFieldInputView> OVTextFieldInputView::view(
    std::optional<std::string> placeholder, std::vector<OVValidationCondition> validation,
    SendClosure sendClosure) {
    return view(std::move(placeholder), kDefaultXibName, std::move(validation), std::move(sendClosure));
}

void OVTextFieldInputView::awakeFromNib() {
    pf::UIView::awakeFromNib();
    if (!textInput || !errorLabel || !sendButton || !inputContainer || !errorLabelContainer) {
        pf::fatal(
            "OVTextFieldInputView: the nib lacks the field, the send button, the background or the error "
            "row");
    }
    auto appearance = OVAppearanceManager::shared()->appearance;
    if (!appearance || !appearance->inputAppearance) {
        pf::fatal("OVTextFieldInputView: no chat theme with input images is installed");
    }
    textInput->goToNextFieldAfterAutocomplete = false;
    textInput->setTintColor(appearance->mainTintColor);
    if (auto imageView = sendButton->imageView()) {
        imageView->setTintColor(appearance->mainTintColor);
    }
    // No send has been tried yet, so this takes the branch that hides the error row the nib was
    // built with.
    refreshUI();
    inputContainer->setImage(appearance->inputAppearance->inputTextContainer);
    sendButton->setImage(appearance->inputAppearance->sendIcon, pf::UIControlState::normal);
}

std::optional<std::string> OVTextFieldInputView::errorMessage() const {
    if (!validation) {
        return std::nullopt;
    }
    // Taken once before the loop, so each rule judges the same text.
    const std::any text = textInput->text();
    for (const auto& condition : *validation) {
        // A value returned here is the complaint of a failed rule, not a sign of success, whatever
        // the function's name suggests.
        if (auto message = ov::isValide(condition, text)) {
            return message;
        }
    }
    return std::nullopt;
}

void OVTextFieldInputView::refreshUI() {
    if (!checkHasBeenDoneAtLeastOnce) {
        showError(false);
        return;
    }
    const auto message = errorMessage();
    if (message) {
        errorLabel->setText(*message);
    }
    showError(message.has_value());
}

void OVTextFieldInputView::showError(bool visible) {
    // The hidden flag makes the stack drop or restore the row's height; the alpha gives the
    // animation something to fade.
    errorLabelContainer->setHidden(!visible);
    errorLabelContainer->setAlpha(visible ? 1.0 : 0.0);
}

bool OVTextFieldInputView::errorVisible() const {
    return !errorLabelContainer->isHidden();
}

void OVTextFieldInputView::refreshUIAnimated() {
    // Must be read before refreshUI() changes it. After the first attempt, going from no complaint
    // to one gives false and true, so the change is animated. Going from one complaint to another
    // gives true and true, so just the label's text is replaced, with no size notice.
    const bool visibleNow = errorVisible();
    const bool visibleNext = errorMessage().has_value();
    if (!checkHasBeenDoneAtLeastOnce || visibleNow == visibleNext) {
        refreshUI();
        return;
    }
    // Needs a bar owned by a shared_ptr, as view() returns it; shared_from_this() throws
    // otherwise.
    std::weak_ptr<OVTextFieldInputView> weakSelf =
        std::static_pointer_cast<OVTextFieldInputView>(shared_from_this());
    pf::UIView::animate(kErrorAnimationDuration, [weakSelf] {
        if (auto self = weakSelf.lock()) {
            self->refreshUI();
        }
    });
    nk::dispatchMainAfter(kSizeNoticeDelay, [weakSelf] {
        if (auto self = weakSelf.lock()) {
            self->notifySizeChangeIfNecessary();
        }
    });
}

void OVTextFieldInputView::editingDidChanged(pf::NSObject&) {
    refreshUIAnimated();
}

void OVTextFieldInputView::notifySizeChangeIfNecessary() {
    if (sizeDidChangeClosure) {
        sizeDidChangeClosure();
    }
}

void OVTextFieldInputView::sendButtonAction(pf::NSObject&) {
    sendAction();
}

std::optional<bool> OVTextFieldInputView::textFieldShouldReturn(pf::UITextField&) {
    sendAction();
    return false;
}

void OVTextFieldInputView::sendAction() {
    if (m_sent) {
        return;
    }
    // Set before the rules are tested, because refreshUI() would otherwise hide the complaint of
    // this very attempt. A failed attempt leaves m_sent false, so the user can correct the text
    // and try again.
    checkHasBeenDoneAtLeastOnce = true;
    if (errorMessage()) {
        refreshUIAnimated();
        return;
    }
    // Set before the closure runs, so a send triggered from inside it stops at the check above.
    // Disabling the button alone would leave the return key open.
    m_sent = true;
    sendButton->setEnabled(false);
    if (sendClosure) {
        sendClosure(textInput->text());
    }
}
