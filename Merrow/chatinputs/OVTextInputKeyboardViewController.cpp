/*
 * Hosts one of two typed-text bars in a screen for the input slot, dresses its field and passes
 * what it sends to the closure given to controller(). controller() registers the scene, fetches a
 * screen and fills in its fields; viewDidLoad() then reads them to choose and place the bar, so
 * they must be set before the view loads. Callbacks from the bar, the notification center and the
 * main queue reach the screen through weak references. A change in the bar's height and the
 * arrival of the system keyboard both lead to the same size notification.
 */
#include "Merrow/chatinputs/OVTextInputKeyboardViewController.hpp"

#include <utility>

#include "Merrow/chatinputs/InputPickerStoryboard.hpp"
#include "Merrow/chatinputs/InputSizeHelpers.hpp"
#include "Merrow/chatinputs/OVTextFieldInputView.hpp"
#include "Merrow/chatinputs/OVTextInputView.hpp"
#include "Merrow/theme/MerrowBundle.hpp"
#include "NKExtensions/core/DispatchMainAfter.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "NKExtensions/ui/UIViewHelpers.hpp"
#include "platform/gfx/UIColor.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/NotificationCenter.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/ui/core/SystemKeyboard.hpp"
#include "platform/ui/core/UIScreen.hpp"

namespace {

constexpr pf::CGFloat kInitialHeight = 56;
// Half a point is one physical pixel on a screen with scale 2.
constexpr pf::CGFloat kSeparatorHeight = 0.5;

// The scene's view: the bar's container over the whole view, and a thin separator line along
// the bottom edge drawn over it. The view is as tall as the bar it will hold.
std::shared_ptr<pf::UIView> makeTextScreenView(pf::UIViewController& owner) {
    const pf::CGFloat width = pf::UIScreen::main().bounds().size.width;
    auto root = pf::UIView::make(pf::Rect{0, 0, width, kInitialHeight});
    root->setBackgroundColor(pf::UIColor::white());

    auto placeholder = pf::UIView::make(root->bounds());
    placeholder->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(placeholder);
    root->addConstraints({placeholder->topAnchor().constraint(root->topAnchor()),
                          root->bottomAnchor().constraint(placeholder->bottomAnchor()),
                          placeholder->leadingAnchor().constraint(root->leadingAnchor()),
                          root->trailingAnchor().constraint(placeholder->trailingAnchor())});

    // The starting frame sits at y 55.5 (56 - 0.5); the constraints below then keep the line on
    // the bottom edge whatever height the view gets.
    auto separator =
        pf::UIView::make(pf::Rect{0, kInitialHeight - kSeparatorHeight, width, kSeparatorHeight});
    separator->setBackgroundColor(pf::UIColor::lightGray());
    separator->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Added after the container, so the line stays visible above the bar that viewDidLoad() puts
    // into the container.
    root->addSubview(separator);
    root->addConstraints({separator->leadingAnchor().constraint(root->leadingAnchor()),
                          root->trailingAnchor().constraint(separator->trailingAnchor()),
                          root->bottomAnchor().constraint(separator->bottomAnchor())});
    separator->addConstraint(separator->heightAnchor().constraint(kSeparatorHeight));

    // The screen holds both views weakly; the root's subview list is what keeps them alive. With
    // an owner of another class the outlets stay unset.
    if (auto* screen = dynamic_cast<OVTextInputKeyboardViewController*>(&owner)) {
        screen->safeAreaPlaceholder = placeholder;
        screen->belowSeparator = separator;
    }
    return root;
}

pf::UIKeyboardAppearance darkOrLightKeyboard() {
    return NKUIDefaultAppearanceManager::shared()->darkTheme() ? pf::UIKeyboardAppearance::dark
                                                               : pf::UIKeyboardAppearance::light;
}

}  // namespace

std::shared_ptr<OVTextInputKeyboardViewController> OVTextInputKeyboardViewController::controller(
    OVTextFieldType type, std::shared_ptr<NFBTextFieldMode> textMode, std::optional<std::string> placeholder,
    SendButtonClosure sendButtonClosure) {
    // The scene has to be registered before inputPickerController() asks for it by the same
    // identifier.
    ov::addInputPickerScene(
        kSceneId,
        [] {
            return std::make_shared<OVTextInputKeyboardViewController>(std::string(kSceneId),
                                                                       ov::MerrowBundle());
        },
        makeTextScreenView);
    auto screen = ov::inputPickerController<OVTextInputKeyboardViewController>(kSceneId);
    // Loading the view before these are set would stop the program: viewDidLoad() insists on a
    // type, and applyTextMode() on a text mode.
    screen->type = std::move(type);
    screen->textMode = std::move(textMode);
    screen->placeholder = std::move(placeholder);
    screen->sendButtonClosure = std::move(sendButtonClosure);
    return screen;
}

std::weak_ptr<OVTextInputKeyboardViewController> OVTextInputKeyboardViewController::weakScreen() {
    // Works only on a screen already owned by a shared_ptr, so it cannot be called from a
    // constructor.
    return std::static_pointer_cast<OVTextInputKeyboardViewController>(shared_from_this());
}

// Shared by both setups, so the two kinds of field get the same traits. The return key is not
// among them; setupTextField() sets it separately.
void OVTextInputKeyboardViewController::applyTextMode(pf::UITextInputTraitsMixin& input) const {
    if (!textMode) {
        pf::fatal("OVTextInputKeyboardViewController: no text mode to dress the field with");
    }
    input.setKeyboardType(textMode->keyboardType);
    input.setAutocorrectionType(textMode->autocorrectionType);
    input.setAutocapitalizationType(textMode->autocapitalizationType);
    input.setSecureTextEntry(textMode->isSecureTextEntry);
    // The text content type is a trait that iOS has had since version 10, so it is left unset on
    // earlier systems.
    if (pf::PlatformInfo::current().osMajor >= 10) {
        input.setTextContentType(textMode->textContentType);
    }
    // The theme decides this one, not the text mode. It is read at this moment, so a later theme
    // change does not reach the field from here.
    input.setKeyboardAppearance(darkOrLightKeyboard());
}

void OVTextInputKeyboardViewController::setupTextField(std::vector<OVValidationCondition> validations) {
    auto weakSelf = weakScreen();
    // The closure lives in the bar and the bar sits in this screen's view, so a strong capture
    // would form a cycle that keeps both alive. Once the screen is gone, or when it has no
    // closure, the text is dropped.
    auto bar = OVTextFieldInputView::view(std::nullopt, OVTextFieldInputView::kDefaultXibName,
                                          std::move(validations), [weakSelf](const std::string& text) {
                                              auto self = weakSelf.lock();
                                              if (self && self->sendButtonClosure) {
                                                  self->sendButtonClosure(text);
                                              }
                                          });
    // The bar calls this when its error row comes or goes, since that alters the height the slot
    // has to give the screen.
    bar->sizeDidChangeClosure = [weakSelf] {
        if (auto self = weakSelf.lock()) {
            ov::postNotificationKeyboardInputChangeSize(*self);
        }
    };
    applyTextMode(*bar->textInput);
    // Matches what the key does: the bar answers the return key by sending.
    bar->textInput->setReturnKeyType(pf::UIReturnKeyType::send);
    bar->textInput->setPlaceholder(placeholder);
    // viewDidLoad() places textInputView and focuses textResponder whichever setup ran, so each
    // setup has to assign both.
    textInputView = bar;
    textResponder = bar->textInput;
}

void OVTextInputKeyboardViewController::setupTextInputView() {
    auto weakSelf = weakScreen();
    // The validation rules of the type are not handed to this bar; a text it sends goes straight
    // on to sendButtonClosure.
    auto bar = OVTextInputView::view(placeholder, OVTextInputView::kDefaultXibName, nullptr,
                                     [weakSelf](const std::string& text) {
                                         auto self = weakSelf.lock();
                                         if (self && self->sendButtonClosure) {
                                             self->sendButtonClosure(text);
                                         }
                                     });
    if (!bar->attachmentPlaceholder) {
        pf::fatal("OVTextInputKeyboardViewController: the text bar has no attachment area");
    }
    // sendButtonClosure carries text and nothing else, so an attachment could not be delivered
    // from this screen.
    bar->attachmentPlaceholder->setHidden(true);
    bar->sizeDidChangeClosure = [weakSelf] {
        if (auto self = weakSelf.lock()) {
            ov::postNotificationKeyboardInputChangeSize(*self);
        }
    };
    applyTextMode(*bar->textInput);
    textInputView = bar;
    textResponder = bar->textInput;
}

void OVTextInputKeyboardViewController::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    if (!type) {
        pf::fatal("OVTextInputKeyboardViewController: no text field type");
    }
    // Any kind other than textField falls to the second bar, so a kind added later would land
    // there without notice.
    if (type->kind() == OVTextFieldType::Kind::textField) {
        setupTextField(type->validationRules());
    } else {
        setupTextInputView();
    }
    // Both outlets are checked once here. The separator is locked again at each later use, because
    // the weak pointer may have expired by then.
    auto container = safeAreaPlaceholder.lock();
    if (!container || !belowSeparator.lock()) {
        pf::fatal("OVTextInputKeyboardViewController: the scene's outlets are not connected");
    }
    // Comes after the setup, which is what fills textInputView.
    nk::addFullScreenView(*container, textInputView);

    auto center = pf::NotificationCenter::defaultCenter();
    auto weakSelf = weakScreen();
    // The center receives the screen weakly as owner, and each callback locks its own weak copy,
    // so observing the keyboard does not prolong the screen's life.
    std::weak_ptr<const void> owner = weakSelf;
    m_keyboardObservations.push_back(center->addObserver(
        owner, pf::kUIKeyboardWillShowNotification, [weakSelf](const pf::Notification& notification) {
            if (auto self = weakSelf.lock()) {
                self->keyboardWillShowNotification(notification);
            }
        }));
    m_keyboardObservations.push_back(
        center->addObserver(owner, pf::kUIKeyboardDidShowNotification, [weakSelf](const pf::Notification&) {
            if (auto self = weakSelf.lock()) {
                self->keyboardDidAppear();
            }
        }));
    m_keyboardObservations.push_back(center->addObserver(owner, pf::kUIKeyboardWillHideNotification,
                                                         [weakSelf](const pf::Notification& notification) {
                                                             if (auto self = weakSelf.lock()) {
                                                                 self->keyboardWillDisappear(notification);
                                                             }
                                                         }));
    m_keyboardObservations.push_back(
        center->addObserver(owner, pf::kUIKeyboardDidHideNotification, [weakSelf](const pf::Notification&) {
            if (auto self = weakSelf.lock()) {
                self->keyboardDidDisappear();
            }
        }));

    // Focus waits for a later pass of the main queue. While viewDidLoad() runs the view is not yet
    // in a window, and a field outside a window cannot become first responder.
    nk::dispatchMainAfter(0, [weakSelf] {
        auto self = weakSelf.lock();
        if (self && self->textResponder) {
            self->textResponder->becomeFirstResponder();
        }
    });
}

// The system can announce this again while the keyboard is already up, for instance when its
// height changes. Repeating the work does no harm: the line stays hidden and another size notice
// goes out.
void OVTextInputKeyboardViewController::keyboardWillShowNotification(const pf::Notification&) {
    if (auto separator = belowSeparator.lock()) {
        separator->setHidden(true);
    }
    auto weakSelf = weakScreen();
    // Posted on a later pass, so the other observers of this keyboard notification can finish
    // before the size notice goes out.
    nk::dispatchMainAfter(0, [weakSelf] {
        if (auto self = weakSelf.lock()) {
            ov::postNotificationKeyboardInputChangeSize(*self);
        }
    });
}

void OVTextInputKeyboardViewController::keyboardDidAppear() {}

// The line returns as the keyboard starts to leave, not once it has gone. Unlike the showing side,
// this posts no size notice.
void OVTextInputKeyboardViewController::keyboardWillDisappear(const pf::Notification&) {
    if (auto separator = belowSeparator.lock()) {
        separator->setHidden(false);
    }
}

void OVTextInputKeyboardViewController::keyboardDidDisappear() {}
