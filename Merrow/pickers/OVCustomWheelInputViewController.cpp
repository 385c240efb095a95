/*
 * Builds a storyboard scene with a wheel area above a bar area, and runs the screen that fills
 * them. controller() registers the scene, fetches the screen and stores the columns, start
 * selection and closures on it; viewDidLoad() reads those fields, so they must be set before the
 * view loads. From then on a wheel change goes through selectionChanged(), which replaces
 * currentSelection and rewrites the bar's label, and a tap on the bar goes through sendMessage(),
 * which hands that same currentSelection to the send closure.
 */
#include "Merrow/pickers/OVCustomWheelInputViewController.hpp"

#include <utility>

#include "Merrow/chatinputs/InputPickerStoryboard.hpp"
#include "Merrow/theme/MerrowBundle.hpp"
#include "NKExtensions/ui/UIStoryboardHelpers.hpp"
#include "NKExtensions/ui/UIViewHelpers.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/ui/controllers/UIStoryboard.hpp"
#include "platform/ui/core/UIScreen.hpp"

namespace {

// The height of the wheel's container; the bar's container below it is as high as the bar.
constexpr pf::CGFloat kWheelHeight = 216;
constexpr pf::CGFloat kBarHeight = 56;

// The scene's view: the wheel's container across the top and the bar's container under it,
// both as wide as the view.
std::shared_ptr<pf::UIView> makeWheelScreenView(pf::UIViewController& owner) {
    const pf::CGFloat width = pf::UIScreen::main().bounds().size.width;
    auto root = pf::UIView::make(pf::Rect{0, 0, width, kWheelHeight + kBarHeight});
    root->setBackgroundColor(pf::UIColor::clear());

    auto wheelArea = pf::UIView::make(pf::Rect{0, 0, width, kWheelHeight});
    // Without this the autoresizing mask would be turned into constraints of its own, which would
    // compete with the explicit ones added below.
    wheelArea->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto barArea = pf::UIView::make(pf::Rect{0, kWheelHeight, width, kBarHeight});
    barArea->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(wheelArea);
    root->addSubview(barArea);
    // The vertical chain runs from the root's top through wheel and bar to the root's bottom. With
    // the two fixed heights it settles the root's height at 216 + 56 = 272, so a host that forces
    // another height would break a constraint.
    root->addConstraints({
        wheelArea->topAnchor().constraint(root->topAnchor()),
        wheelArea->leadingAnchor().constraint(root->leadingAnchor()),
        root->trailingAnchor().constraint(wheelArea->trailingAnchor()),
        barArea->topAnchor().constraint(wheelArea->bottomAnchor()),
        barArea->leadingAnchor().constraint(root->leadingAnchor()),
        root->trailingAnchor().constraint(barArea->trailingAnchor()),
        root->bottomAnchor().constraint(barArea->bottomAnchor()),
    });
    wheelArea->addConstraint(wheelArea->heightAnchor().constraint(kWheelHeight));
    barArea->addConstraint(barArea->heightAnchor().constraint(kBarHeight));

    // The outlets are weak and stay valid because the root holds both areas as subviews. An owner
    // of another class still gets the view, just without outlets.
    if (auto* screen = dynamic_cast<OVCustomWheelInputViewController*>(&owner)) {
        screen->pickerPlaceholder = wheelArea;
        screen->inputPlaceHolder = barArea;
    }
    return root;
}

}  // namespace

OVCustomWheelInputViewController::OVCustomWheelInputViewController(std::optional<std::string> nibName,
                                                                   std::shared_ptr<pf::Bundle> bundle)
    : pf::UIViewController(std::move(nibName), std::move(bundle)),
      overlayPickerView(NKOverlayPicker::view()) {}

void OVCustomWheelInputViewController::registerScene() {
    // The storyboard holds the scenes of several inputs: the scene joins what is there.
    ov::addInputPickerScene(
        kSceneId,
        [] {
            return std::make_shared<OVCustomWheelInputViewController>(std::string(kSceneId),
                                                                      ov::MerrowBundle());
        },
        makeWheelScreenView);
}

std::shared_ptr<OVCustomWheelInputViewController> OVCustomWheelInputViewController::controller(
    NKOverlayPicker::Columns model, Selection currentSelection, FormatOutputClosure formatOutputClosure,
    SendClosure sendClosure) {
    // Registration must come before the lookup, which expects to find the scene under kSceneId.
    registerScene();
    auto screen = std::dynamic_pointer_cast<OVCustomWheelInputViewController>(
        nk::controller(kStoryboardName, std::string(kSceneId), ov::MerrowBundle()));
    if (!screen) {
        pf::fatal("the scene \"CustomWheelInputViewController\" of \"InputPicker\" is not a wheel screen");
    }
    screen->pickerModel = std::move(model);
    screen->currentSelection = std::move(currentSelection);
    screen->sendClosure = std::move(sendClosure);
    screen->formatOutputClosure = std::move(formatOutputClosure);
    return screen;
}

void OVCustomWheelInputViewController::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    auto wheelArea = pickerPlaceholder.lock();
    auto barArea = inputPlaceHolder.lock();
    if (!wheelArea || !barArea) {
        pf::fatal(
            "OVCustomWheelInputViewController: pickerPlaceholder and inputPlaceHolder must be connected");
    }
    if (!formatOutputClosure || !currentSelection) {
        pf::fatal(
            "OVCustomWheelInputViewController: the view loaded without a start selection or its format");
    }

    nk::addFullScreenView(*wheelArea, overlayPickerView);
    // The screen owns the wheel and the bar, which keep these closures; a strong capture would
    // form a cycle and the screen would not be freed. shared_from_this() also requires that a
    // shared_ptr already owns the screen.
    std::weak_ptr<OVCustomWheelInputViewController> weakSelf =
        std::static_pointer_cast<OVCustomWheelInputViewController>(shared_from_this());
    // The start selection is not passed here: the columns carry their own start ids, so the caller
    // must build both from the same value. A report arriving before the bar exists would still
    // update currentSelection, from which the bar's first text is then made.
    overlayPickerView->setup(pickerModel, [weakSelf](const NKOverlayPicker::Items& items) {
        if (auto self = weakSelf.lock()) {
            self->selectionChanged(items);
        }
    });

    button = OVButtonInputView::view(formatOutputClosure(*currentSelection), std::nullopt, std::nullopt,
                                     [weakSelf] {
                                         if (auto self = weakSelf.lock()) {
                                             self->sendMessage();
                                         }
                                     });
    // The bar sends the selection, as every answer bar's send control does.
    button->fakeButton->accessibilityIdentifier = "send";
    nk::addFullScreenView(*barArea, button);
}

void OVCustomWheelInputViewController::selectionChanged(const NKOverlayPicker::Items& items) {
    // The ids are gathered in column order, since a closure can tell the columns apart by position
    // alone. currentSelection is replaced once the whole list has been read.
    Selection ids;
    ids.reserve(items.size());
    for (const auto& item : items) {
        if (!item || !item->id) {
            pf::fatal("OVCustomWheelInputViewController: a wheel row has no id");
        }
        ids.push_back(*item->id);
    }
    currentSelection = ids;
    if (button && button->label) {
        if (formatOutputClosure) {
            button->label->setText(formatOutputClosure(ids));
        } else {
            button->label->setText(std::nullopt);
        }
    }
}

void OVCustomWheelInputViewController::sendMessage() {
    if (!sendClosure) {
        return;
    }
    // An absent selection is sent as an empty list, so a receiver must cope with fewer ids than
    // columns.
    sendClosure(currentSelection.value_or(Selection{}));
}
