/*
 * Builds the choice picker shown in a drawer: a search header above an embedded list or collection
 * of choices. controller() registers the scene and stores the choices; once the scene's view is
 * made and its outlets connected, viewDidLoad() embeds the content that later calls depend on.
 * Typed text goes down to that content, and its height comes back through estimatedSize() to
 * decide the drawer's heights and positions. Each drawer move arrives in
 * drawerPositionDidChange(), which adjusts insets, scrolling, keyboard and gripper. A missing
 * required outlet, content or theme ends in pf::fatal, so setSendClosure() must wait until the
 * view has loaded.
 */
#include "Merrow/pickers/OVBasicInputPickerController.hpp"

#include <algorithm>
#include <any>

#include "Merrow/botmodel/MerrowBundle.hpp"
#include "Merrow/chatinputs/InputPickerStoryboard.hpp"
#include "Merrow/chatinputs/InputSizeHelpers.hpp"
#include "Merrow/inputcontract/InputNotificationNames.hpp"
#include "Merrow/pickers/OVCollectionInputPickerController.hpp"
#include "Merrow/pickers/OVListInputTableViewController.hpp"
#include "Merrow/theme/OVAppearanceManager.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "NKExtensions/ui/UIViewControllerHelpers.hpp"
#include "platform/gfx/UIColor.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/NotificationCenter.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/runtime/Trace.hpp"
#include "platform/ui/core/SystemKeyboard.hpp"
#include "platform/ui/core/UIStackView.hpp"

namespace {

// The height of the gripper strip in every drawer position.
constexpr pf::CGFloat kGripperStripHeight = 3;

// The scene's root view: the blurred background, then a vertical stack of the gripper strip, a
// 0.5-point gap, the search header, the 0.5-point separator and the content area, with the
// empty-state label over the content area. The outlets of `owner` are connected.
std::shared_ptr<pf::UIView> makePickerSceneView(pf::UIViewController& owner) {
    auto* picker = dynamic_cast<OVBasicInputPickerController*>(&owner);
    auto root = pf::UIView::make(pf::Rect{0, 0, 375, 300});
    root->setBackgroundColor(pf::UIColor::clear());

    // Added first so that it lies behind the stack; subviews added later are drawn on top.
    auto blur = pf::UIView::make<pf::UIVisualEffectView>();
    blur->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(blur);

    auto stack = pf::UIView::make<pf::UIStackView>(root->bounds());
    stack->setAxis(pf::UILayoutConstraintAxis::vertical);
    stack->setAlignment(pf::UIStackViewAlignment::fill);
    stack->setDistribution(pf::UIStackViewDistribution::fill);
    stack->setSpacing(0);
    stack->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(stack);

    // The strip is as high from the start as every position change makes it: the size
    // estimate reads its height, so the drawer rests at the same height before the first
    // change and after it.
    auto strip = pf::UIView::make(pf::Rect{0, 0, 375, kGripperStripHeight});
    strip->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto stripHeight = strip->heightAnchor().constraint(kGripperStripHeight);
    auto arrow = pf::UIView::make<OVArrowView>(pf::Rect{0, 0, 36, 12});
    arrow->setArrowColor(pf::UIColor::gray());
    arrow->setTranslatesAutoresizingMaskIntoConstraints(false);
    strip->addSubview(arrow);
    // The 12-point arrow is centred on a 3-point strip, so it reaches (12 - 3) / 2 = 4.5 points
    // beyond the strip above and below. Clipping the strip to its bounds would cut the arrow.
    auto arrowOffset = arrow->centerYAnchor().constraint(strip->centerYAnchor(), 0);

    auto gap = pf::UIView::make(pf::Rect{0, 0, 375, 0.5});
    gap->setTranslatesAutoresizingMaskIntoConstraints(false);

    auto header = pf::UIView::make(pf::Rect{0, 0, 375, 52});
    header->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto background = pf::UIView::make<pf::UIImageView>(pf::Rect{8, 8, 359, 36});
    background->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto magnifier = pf::UIView::make<pf::UIImageView>(pf::Rect{24, 16, 20, 20});
    magnifier->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto field = pf::UIView::make<pf::UITextField>(pf::Rect{52, 8, 307, 36});
    field->setTranslatesAutoresizingMaskIntoConstraints(false);
    field->setReturnKeyType(pf::UIReturnKeyType::search);
    header->addSubview(background);
    header->addSubview(magnifier);
    header->addSubview(field);
    // The header has no height constraint of its own: its height follows from 8 above the
    // background, the background's 36 and this constant, 52 in all. Raising the constant makes the
    // header taller, which drawerPositionDidChange() uses in the collapsed position.
    auto headerBottom = header->bottomAnchor().constraint(background->bottomAnchor(), 8);

    auto line = pf::UIView::make(pf::Rect{0, 0, 375, 0.5});
    line->setTranslatesAutoresizingMaskIntoConstraints(false);
    line->setBackgroundColor(pf::UIColor::lightGray());
    // Starts invisible. The list content is handed this view as its `separator`; the collection
    // content is not.
    line->setAlpha(0);

    auto content = pf::UIView::make(pf::Rect{0, 0, 375, 200});
    content->setTranslatesAutoresizingMaskIntoConstraints(false);

    for (const auto& part : {strip, gap, header, line, content}) {
        stack->addArrangedSubview(part);
    }

    auto label = pf::UIView::make<pf::UILabel>();
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setNumberOfLines(0);
    label->setTextAlignment(pf::NSTextAlignment::center);
    label->setAlpha(0);
    root->addSubview(label);

    // Trailing and bottom edges are written with the container first, so a positive constant is an
    // inset: the header's trailing edge equals the background's plus 8. Swapping the two sides
    // without changing the sign would push the inner view outside. The content area gets no height
    // here and takes what the stack has left.
    pf::NSLayoutConstraint::activate({
        blur->topAnchor().constraint(root->topAnchor()),
        blur->leadingAnchor().constraint(root->leadingAnchor()),
        root->trailingAnchor().constraint(blur->trailingAnchor()),
        root->bottomAnchor().constraint(blur->bottomAnchor()),
        stack->topAnchor().constraint(root->topAnchor()),
        stack->leadingAnchor().constraint(root->leadingAnchor()),
        root->trailingAnchor().constraint(stack->trailingAnchor()),
        root->bottomAnchor().constraint(stack->bottomAnchor()),
        stripHeight,
        arrow->centerXAnchor().constraint(strip->centerXAnchor()),
        arrowOffset,
        arrow->widthAnchor().constraint(36),
        arrow->heightAnchor().constraint(12),
        gap->heightAnchor().constraint(0.5),
        background->topAnchor().constraint(header->topAnchor(), 8),
        background->leadingAnchor().constraint(header->leadingAnchor(), 8),
        header->trailingAnchor().constraint(background->trailingAnchor(), 8),
        background->heightAnchor().constraint(36),
        headerBottom,
        magnifier->leadingAnchor().constraint(background->leadingAnchor(), 16),
        magnifier->centerYAnchor().constraint(background->centerYAnchor()),
        magnifier->widthAnchor().constraint(20),
        magnifier->heightAnchor().constraint(20),
        field->leadingAnchor().constraint(magnifier->trailingAnchor(), 8),
        background->trailingAnchor().constraint(field->trailingAnchor(), 16),
        field->topAnchor().constraint(background->topAnchor()),
        background->bottomAnchor().constraint(field->bottomAnchor()),
        line->heightAnchor().constraint(0.5),
        label->topAnchor().constraint(content->topAnchor()),
        label->leadingAnchor().constraint(content->leadingAnchor(), 16),
        content->trailingAnchor().constraint(label->trailingAnchor(), 16),
        content->bottomAnchor().constraint(label->bottomAnchor()),
    });

    // With an owner of another class the view is still built, but no outlet is connected and no
    // text change is reported.
    if (picker != nullptr) {
        picker->visualEffect = blur;
        picker->gripperContainer = strip;
        picker->gripperContainerHeight = stripHeight;
        picker->gripper = arrow;
        picker->gripperVerticalOffset = arrowOffset;
        picker->textInputPlaceholder = header;
        picker->inputContainer = background;
        picker->searchIcon = magnifier;
        picker->textResponder = field;
        picker->TokenToHeaderBottomConstraint = headerBottom;
        picker->separator = line;
        picker->scrollViewContainer = content;
        picker->emptyViewLabel = label;
        // shared_from_this() needs the picker to be owned by a shared_ptr already, which the
        // scene's factory sees to with make_shared.
        field->addTarget(
            picker->shared_from_this(),
            pf::Selector("textFieldValueChanged:", &OVBasicInputPickerController::textFieldValueChanged),
            pf::UIControlEvents::editingChanged);
    }
    return root;
}

// For outlets held weakly: returns a strong pointer, so the object stays alive while the caller
// uses it. An expired outlet is treated like one that was not connected.
template <class T>
std::shared_ptr<T> requiredOutlet(const std::weak_ptr<T>& outlet, const char* name) {
    auto value = outlet.lock();
    if (!value) {
        pf::fatal(std::string("OVBasicInputPickerController: the outlet ") + name + " is not connected");
    }
    return value;
}

// For outlets held strongly: returns a reference to the member itself, which is valid only as long
// as the picker keeps that outlet.
template <class T>
const std::shared_ptr<T>& requiredOutlet(const std::shared_ptr<T>& outlet, const char* name) {
    if (!outlet) {
        pf::fatal(std::string("OVBasicInputPickerController: the outlet ") + name + " is not connected");
    }
    return outlet;
}

}  // namespace

OVBasicInputPickerController::~OVBasicInputPickerController() = default;

// The scene is registered before it is asked for, and the fields are filled before the view loads,
// because viewDidLoad() reads the choices, the layout mode, the placeholder and `allowSearch`.
// Setting them later would not rebuild the embedded content.
std::shared_ptr<OVBasicInputPickerController> OVBasicInputPickerController::controller(
    Items content, bool sortAlpha, OVBasicInputLayoutMode layoutMode) {
    ov::addInputPickerScene(
        kSceneId,
        [] {
            return std::make_shared<OVBasicInputPickerController>(std::string(kSceneId), ov::MerrowBundle());
        },
        makePickerSceneView);
    auto picker = ov::inputPickerController<OVBasicInputPickerController>(kSceneId);
    if (sortAlpha) {
        // Plain comparison of the UTF-8 bytes: character order, case-sensitive, not by locale.
        std::stable_sort(content.begin(), content.end(), [](const auto& a, const auto& b) {
            return a->title.value_or("") < b->title.value_or("");
        });
    }
    picker->localContent = std::move(content);
    picker->placeholder = ov::MerrowLocalizedString("searchPlaceholder");
    picker->emmbededlayoutMode = layoutMode;
    picker->allowSearch = layoutMode.showSearch();
    return picker;
}

// Guards each use of the embedded content, which exists only after viewDidLoad(). `use` names the
// caller's purpose in the message.
OVBasicInputEmmbeddedController& OVBasicInputPickerController::requiredContent(const char* use) {
    if (!emmbededController) {
        pf::fatal(std::string("OVBasicInputPickerController: ") + use + " before the view has loaded");
    }
    return *emmbededController;
}

// Keeps a copy and passes the closure on to the content, which is what sends the answer. Calling
// this before the view has loaded is fatal, because there is no content to receive it.
void OVBasicInputPickerController::setSendClosure(OVInputSendClosure closure) {
    m_sendClosure = closure;
    requiredContent("setSendClosure").setSendClosure(std::move(closure));
}

// Needs the scene's view to exist already, since it hands `emptyViewLabel` and `separator` over to
// the content. Any layout kind other than collection gives the list.
std::shared_ptr<OVBasicInputEmmbeddedController> OVBasicInputPickerController::initEmmbeddedController() {
    if (!emmbededlayoutMode || !localContent) {
        pf::fatal("OVBasicInputPickerController: no layout mode or no choices to embed");
    }
    if (emmbededlayoutMode->kind() == OVBasicInputLayoutMode::Kind::collection) {
        auto collection = OVCollectionInputPickerController::controller(*localContent);
        collection->emptyViewLabel = emptyViewLabel.lock();
        return collection;
    }
    auto list = OVListInputTableViewController::controller(*localContent);
    list->separator = separator;
    list->emptyViewLabel = emptyViewLabel.lock();
    return list;
}

void OVBasicInputPickerController::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    emmbededController = initEmmbeddedController();
    // The content interface is not itself a view controller, so a dynamic cast is needed to reach
    // the controller side of the same object.
    auto child = std::dynamic_pointer_cast<pf::UIViewController>(emmbededController);
    if (!child) {
        pf::fatal("OVBasicInputPickerController: the embedded content is not a view controller");
    }
    nk::addChildViewController(std::static_pointer_cast<pf::UIViewController>(shared_from_this()), child,
                               requiredOutlet(scrollViewContainer, "scrollViewContainer"));
    if (textResponder) {
        textResponder->setPlaceholder(placeholder);
    }
    // A stack view gives no room to a hidden arranged view, so the choices move up when search is
    // off. estimatedSize() counts the header as 0 in that case to match.
    requiredOutlet(textInputPlaceholder, "textInputPlaceholder")->setHidden(!allowSearch);

    auto appearance = OVAppearanceManager::shared()->appearance;
    if (!appearance || !appearance->inputAppearance) {
        pf::fatal("OVBasicInputPickerController: no chat theme with input images is installed");
    }
    requiredOutlet(inputContainer, "inputContainer")
        ->setImage(appearance->inputAppearance->inputTextContainer);
    requiredOutlet(searchIcon, "searchIcon")->setImage(appearance->inputAppearance->searchIcon);
    requiredOutlet(visualEffect, "visualEffect")
        ->setEffect(pf::UIBlurEffect{NKUIDefaultAppearanceManager::shared()->darkTheme()
                                         ? pf::UIBlurEffect::Style::dark
                                         : pf::UIBlurEffect::Style::extraLight});

    // The observers hold the picker weakly; a strong capture would let the notification center
    // keep it alive. A notification that arrives after the picker is gone does nothing.
    std::weak_ptr<OVBasicInputPickerController> weakSelf =
        std::static_pointer_cast<OVBasicInputPickerController>(shared_from_this());
    auto center = pf::NotificationCenter::defaultCenter();
    m_keyboardShowToken =
        center->addObserver({}, pf::kUIKeyboardWillShowNotification, [weakSelf](const auto&) {
            if (auto self = weakSelf.lock()) {
                self->keyboardWillAppear();
            }
        });
    m_keyboardHideToken =
        center->addObserver({}, pf::kUIKeyboardWillHideNotification, [weakSelf](const auto&) {
            if (auto self = weakSelf.lock()) {
                self->keyboardWillDisappear();
            }
        });
}

void OVBasicInputPickerController::viewWillAppear(bool animated) {
    pf::UIViewController::viewWillAppear(animated);
    // The gripper strip is shown only when the drawer can be opened further. Asking also measures
    // the embedded content, which therefore has to be in place by now.
    const bool showGripper = supportOpenPosition();
    auto strip = requiredOutlet(gripperContainer, "gripperContainer");
    strip->setHidden(!showGripper);
    strip->setAlpha(showGripper ? 1 : 0);
}

void OVBasicInputPickerController::keyboardWillAppear() {
    auto container =
        std::dynamic_pointer_cast<OVDrawerContainerController>(ov::drawerContainerController(*this));
    // Only a partly revealed drawer is opened, so that the choices are not left in the small area
    // while typing; other positions stay as they are. Outside a drawer container the cast gives
    // null and nothing happens.
    if (container && container->drawerPosition() == OVDrawerPosition::partiallyRevealed) {
        container->setDrawerPosition(OVDrawerPosition::open, true);
    }
}

void OVBasicInputPickerController::keyboardWillDisappear() {}

// Unlike keyboardWillAppear(), this opens the drawer from whatever position it is in.
void OVBasicInputPickerController::searchBarTextDidBeginEditing(pf::UISearchBar&) {
    if (auto container =
            std::dynamic_pointer_cast<OVDrawerContainerController>(ov::drawerContainerController(*this))) {
        container->setDrawerPosition(OVDrawerPosition::open, true);
    }
}

// Loads the view first, because the content that supplies maxHeight() is made in viewDidLoad().
// The two 0.5 terms are the gap under the strip and the separator line. With a strip of 3, a
// header of 52 and content of 200 the result is 3 + 0.5 + 52 + 0.5 + 200 = 256; without search it
// is 204. The bottom safe area is not included, so callers add it.
pf::CGFloat OVBasicInputPickerController::estimatedSize() {
    loadViewIfNeeded();
    const pf::CGFloat strip = requiredOutlet(gripperContainer, "gripperContainer")->bounds().height();
    const pf::CGFloat header =
        allowSearch ? requiredOutlet(textInputPlaceholder, "textInputPlaceholder")->bounds().height() : 0;
    const pf::CGFloat size = strip + 0.5 + header + 0.5 + requiredContent("estimatedSize").maxHeight();
    pf::trace("estimatedSize : " + std::to_string(size));
    return size;
}

// With search on, the drawer can open however few choices there are. Otherwise the content must be
// taller than kDefaultKeyboardHeight; an equal height still fits the partial position.
bool OVBasicInputPickerController::supportOpenPosition() {
    return estimatedSize() > kDefaultKeyboardHeight || allowSearch;
}

// An emptied field is passed on as no value rather than as an empty string, so the content can
// tell that there is no search.
void OVBasicInputPickerController::textFieldValueChanged(pf::NSObject&) {
    std::optional<std::string> text;
    if (textResponder && !textResponder->text().empty()) {
        text = textResponder->text();
    }
    requiredContent("search").setCurrentSearch(text);
}

// The inset is stored for the header spacing in drawerPositionDidChange() and also given to the
// scroll view, so that the last choices can be scrolled clear of the bottom safe area.
void OVBasicInputPickerController::setDrawerBottomSafeArea(pf::CGFloat inset) {
    m_drawerBottomSafeArea = inset;
    loadViewIfNeeded();
    requiredContent("the safe-area inset").scrollView()->setContentInset(pf::EdgeInsets{0, 0, inset, 0});
}

pf::CGFloat OVBasicInputPickerController::collapsedDrawerHeight(pf::CGFloat bottomSafeArea) {
    return 68 + bottomSafeArea;
}

// The height is capped before the safe area is added, so the total can exceed
// kDefaultKeyboardHeight by the inset. An estimate of 256 under the cap with an inset of 34 gives
// 290.
pf::CGFloat OVBasicInputPickerController::partialRevealDrawerHeight(pf::CGFloat bottomSafeArea) {
    return std::min(estimatedSize(), kDefaultKeyboardHeight) + bottomSafeArea;
}

// Open and collapsed are offered together or not at all; a picker that fits the partial height can
// only be shown there or closed.
std::vector<OVDrawerPosition> OVBasicInputPickerController::supportedDrawerPositions() {
    if (supportOpenPosition()) {
        return {OVDrawerPosition::partiallyRevealed, OVDrawerPosition::open, OVDrawerPosition::closed,
                OVDrawerPosition::collapsed};
    }
    return {OVDrawerPosition::partiallyRevealed, OVDrawerPosition::closed};
}

void OVBasicInputPickerController::drawerPositionDidChange(OVDrawerContainerController& drawer,
                                                           pf::CGFloat bottomSafeArea) {
    // Comes first: it loads the view, without which the content request below would be fatal, and
    // stores the inset that the header spacing reads.
    setDrawerBottomSafeArea(bottomSafeArea);
    auto& content = requiredContent("a position change");
    if (auto spacing = TokenToHeaderBottomConstraint.lock()) {
        // In the collapsed position the safe area is added below the search field: an inset of 34
        // gives 8 + 34 = 42 and a header of 8 + 36 + 42 = 86 points. The other positions go back
        // to 8, so the extra room does not stay behind.
        spacing->setConstant(
            drawer.drawerPosition() == OVDrawerPosition::collapsed ? 8 + m_drawerBottomSafeArea : 8);
    }
    content.scrollView()->setScrollEnabled(content.supportScrolling(drawer.drawerPosition()));
    // Every position but open resets the content and gives up the keyboard.
    if (drawer.drawerPosition() != OVDrawerPosition::open) {
        content.pulleyReturnToPartialPosition();
        pf::trace("SHOULD REMOVE KEBOARD");
        if (textResponder) {
            textResponder->resignFirstResponder();
        }
    }
    // Only the partial position announces a height; open, closed and collapsed post none.
    if (drawer.drawerPosition() == OVDrawerPosition::partiallyRevealed) {
        const pf::CGFloat height = partialRevealDrawerHeight(bottomSafeArea);
        ov::postInputHeight(*this, height);
        const bool modern = pf::PlatformInfo::current().osMajor >= 11;
        ov::postInputHeight(*this, modern ? height : height + 20);
    }
    // Set on each change, so a picker hidden by closing shows again as soon as the drawer reports
    // another position.
    view()->setHidden(drawer.drawerPosition() == OVDrawerPosition::closed);
    requiredOutlet(gripperContainerHeight, "gripperContainerHeight")->setConstant(kGripperStripHeight);
    requiredOutlet(gripperVerticalOffset, "gripperVerticalOffset")->setConstant(0);
    requiredOutlet(gripper, "gripper")->update(OVArrowView::Position::middle, true);
    // Collapsed is not a resting place: the drawer is sent straight back to the partial position.
    // This stays last so that, should the container report the new position before returning, no
    // later step here overwrites what that nested call has set.
    if (drawer.drawerPosition() == OVDrawerPosition::collapsed) {
        drawer.setDrawerPosition(OVDrawerPosition::partiallyRevealed, true);
    }
}

void OVBasicInputPickerController::drawerDisplayModeDidChange(OVDrawerContainerController& drawer) {
    pf::trace("Drawer: " + ov::describe(drawer.currentDisplayMode()));
}
