/*
 * Builds the tag picker's scene in code and drives it inside the drawer. controller() registers
 * the scene, fetches a picker from it and fills in the tags; makeTagPickerSceneView creates the
 * views and connects them to the picker's outlets, which viewDidLoad then themes. After that,
 * control comes from three sides: the root view's layouts, which fit the token area and reset the
 * scroll, the keyboard notifications, which may open the drawer, and the drawer's position
 * changes, which set insets, scrolling and search. The outlets must be connected before those
 * methods run, as required() stops the program on an empty one.
 */
#include "Merrow/pickers/OVCustomTagPickerViewController.hpp"

#include <algorithm>
#include <any>
#include <cmath>

#include "DORavuZuzodad/suggest/NFBTagResources.hpp"
#include "Merrow/botmodel/MerrowBundle.hpp"
#include "Merrow/chatinputs/InputPickerStoryboard.hpp"
#include "Merrow/chatinputs/InputSizeHelpers.hpp"
#include "Merrow/content/OVMessageContent.hpp"
#include "Merrow/inputcontract/InputNotificationNames.hpp"
#include "Merrow/pickers/OVCustomTagCell.hpp"
#include "Merrow/theme/OVAppearanceManager.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "NKExtensions/widgets/NKCollectionView.hpp"
#include "platform/components/TokenInputView.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/NotificationCenter.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/ui/core/SystemKeyboard.hpp"
#include "platform/ui/lists/UICollectionViewFlowLayout.hpp"

namespace {

// Starting height of both the token field and the scroll area around it. With the 8 points above
// and below, the top row starts 61 high, as in its initial frame.
constexpr pf::CGFloat kInitialTokenHeight = 45;

// Fixes only the left and right edges; the caller adds the vertical constraints. The view must
// already be a subview of the container, since a constraint can be activated only between views of
// one hierarchy.
void pinSides(pf::UIView& container, const std::shared_ptr<pf::UIView>& view) {
    pf::NSLayoutConstraint::activate({
        view->leadingAnchor().constraint(container.leadingAnchor()),
        container.trailingAnchor().constraint(view->trailingAnchor()),
    });
}

// The scene's root view: the blurred background; the gripper strip; the top row (the field's
// background image, the search icon, the token area with the token field, the send button),
// whose bottom spacing is TokenToHeaderBottomConstraint; then the tag collection.
// The scene's root view: before each of its layouts the picker fits the token area to it.
class TagPickerRootView : public pf::UIView {
public:
    TagPickerRootView(const pf::Rect& frame, std::weak_ptr<OVCustomTagPickerViewController> picker)
        : pf::UIView(frame), m_picker(std::move(picker)) {}

    std::string className() const override { return "UIView"; }

    // The order matters: the token area's height is set before the base lays out, so this same
    // pass uses it, and the scroll reset comes after, when the collection has its new frame. The
    // locked pointer keeps the picker alive across both steps.
    void layoutSubviews() override {
        auto picker = m_picker.lock();
        if (picker) {
            picker->fitTokenArea();
        }
        pf::UIView::layoutSubviews();
        if (picker) {
            picker->restAtFirstTag();
        }
    }

private:
    // Weak, because the picker holds this view through its view tree and a strong pointer back
    // would keep both alive forever. When it is empty, the layout is the plain one.
    std::weak_ptr<OVCustomTagPickerViewController> m_picker;
};

std::shared_ptr<pf::UIView> makeTagPickerSceneView(pf::UIViewController& owner) {
    std::weak_ptr<OVCustomTagPickerViewController> owningPicker;
    // An owner of another type leaves the pointer empty: the scene is still built, but without
    // layout hooks or outlets.
    if (auto* tags = dynamic_cast<OVCustomTagPickerViewController*>(&owner)) {
        owningPicker = std::static_pointer_cast<OVCustomTagPickerViewController>(tags->shared_from_this());
    }
    auto root = pf::UIView::make<TagPickerRootView>(pf::Rect{0, 0, 375, 300}, owningPicker);
    root->setBackgroundColor(pf::UIColor::clear());
    // Turns off the autoresizing mask, whose implied constraints would otherwise conflict with the
    // ones activated below.
    auto make = [](auto view) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        return view;
    };

    // Added before the other subviews so that it stays beneath them.
    auto blur = make(pf::UIView::make<pf::UIVisualEffectView>());
    root->addSubview(blur);
    pinSides(*root, blur);

    auto strip = make(pf::UIView::make(pf::Rect{0, 0, 375, 20}));
    root->addSubview(strip);
    pinSides(*root, strip);
    auto stripHeight = strip->heightAnchor().constraint(20);
    auto arrow = make(pf::UIView::make<OVArrowView>(pf::Rect{0, 0, 36, 12}));
    arrow->setArrowColor(pf::UIColor::gray());
    strip->addSubview(arrow);
    auto arrowOffset = arrow->centerYAnchor().constraint(strip->centerYAnchor(), 0);

    auto header = make(pf::UIView::make(pf::Rect{0, 20, 375, 61}));
    root->addSubview(header);
    pinSides(*root, header);
    auto background = make(pf::UIView::make<pf::UIImageView>());
    auto icon = make(pf::UIView::make<pf::UIImageView>());
    auto send = make(pf::UIView::make<pf::UIButton>());
    auto scroll = make(pf::UIView::make<pf::UIScrollView>());
    auto content = make(pf::UIView::make());
    auto field = make(pf::UIView::make<pf::TokenInputView>());
    // The order of this list is the stacking order: the background image must come first, or it
    // would cover the icon and the token field.
    for (const auto& view :
         std::initializer_list<std::shared_ptr<pf::UIView>>{background, icon, scroll, send}) {
        header->addSubview(view);
    }
    scroll->addSubview(content);
    content->addSubview(field);
    // Two separate heights: the field's is its full height, the scroll area's is the visible part.
    // When the field is 130 high and the area 100, the remaining 30 points are reached by
    // scrolling.
    auto scrollHeight = scroll->heightAnchor().constraint(kInitialTokenHeight);
    auto fieldHeight = field->heightAnchor().constraint(kInitialTokenHeight);
    // The top row has no height constraint of its own. It follows the scroll area plus this
    // spacing, so the row and the collection below it move whenever the token area grows.
    auto headerBottom = header->bottomAnchor().constraint(scroll->bottomAnchor(), 8);

    auto layout = std::make_shared<pf::UICollectionViewFlowLayout>();
    layout->minimumInteritemSpacing = 8;
    layout->minimumLineSpacing = 8;
    layout->sectionInset = {8, 12, 8, 12};
    auto collection = make(pf::UIView::make<NKCollectionView>(pf::Rect::zero(), layout));
    collection->setBackgroundColor(pf::UIColor::clear());
    collection->registerCell(nfb::kNFBTagCellReuseIdentifier, OVCustomTagCell::prototype());
    root->addSubview(collection);
    pinSides(*root, collection);
    auto collectionBottom = root->bottomAnchor().constraint(collection->bottomAnchor());

    // Across a width of 375, the send button takes 331 to 367, the background 8 to 323, the icon
    // 16 to 36, and the token area the remaining 36 to 323. The content is as wide as the scroll
    // area, so the tokens scroll only vertically.
    pf::NSLayoutConstraint::activate({
        blur->topAnchor().constraint(root->topAnchor()),
        root->bottomAnchor().constraint(blur->bottomAnchor()),
        strip->topAnchor().constraint(root->topAnchor()),
        stripHeight,
        arrow->centerXAnchor().constraint(strip->centerXAnchor()),
        arrowOffset,
        arrow->widthAnchor().constraint(36),
        arrow->heightAnchor().constraint(12),
        header->topAnchor().constraint(strip->bottomAnchor()),
        scroll->topAnchor().constraint(header->topAnchor(), 8),
        headerBottom,
        scrollHeight,
        background->topAnchor().constraint(scroll->topAnchor()),
        background->bottomAnchor().constraint(scroll->bottomAnchor()),
        background->leadingAnchor().constraint(header->leadingAnchor(), 8),
        send->leadingAnchor().constraint(background->trailingAnchor(), 8),
        header->trailingAnchor().constraint(send->trailingAnchor(), 8),
        send->widthAnchor().constraint(36),
        send->heightAnchor().constraint(36),
        send->centerYAnchor().constraint(background->centerYAnchor()),
        icon->leadingAnchor().constraint(background->leadingAnchor(), 8),
        icon->topAnchor().constraint(background->topAnchor(), 12),
        icon->widthAnchor().constraint(20),
        icon->heightAnchor().constraint(20),
        scroll->leadingAnchor().constraint(icon->trailingAnchor()),
        background->trailingAnchor().constraint(scroll->trailingAnchor()),
        content->leadingAnchor().constraint(scroll->leadingAnchor()),
        content->topAnchor().constraint(scroll->topAnchor()),
        scroll->bottomAnchor().constraint(content->bottomAnchor()),
        content->widthAnchor().constraint(scroll->widthAnchor()),
        field->leadingAnchor().constraint(content->leadingAnchor()),
        content->trailingAnchor().constraint(field->trailingAnchor()),
        field->topAnchor().constraint(content->topAnchor()),
        content->bottomAnchor().constraint(field->bottomAnchor()),
        fieldHeight,
        collection->topAnchor().constraint(header->bottomAnchor()),
        collectionBottom,
    });
    // Called by hand, since the collection is created in code and no nib loading does it.
    collection->awakeFromNib();

    // Connects the outlets. shared_from_this() requires the picker to be held by a shared pointer
    // already, as it is when the scene's factory makes it.
    if (auto* picker = dynamic_cast<OVCustomTagPickerViewController*>(&owner)) {
        auto self = std::static_pointer_cast<OVCustomTagPickerViewController>(picker->shared_from_this());
        collection->setDataSource(self);
        collection->setDelegate(self);
        picker->tokenInputView = field;
        picker->collectionView = collection;
        picker->tokenInputViewHeightConstraint = fieldHeight;
        picker->scrollViewHeightConstraint = scrollHeight;
        picker->tokenScrollView = scroll;
        picker->tokenScrollViewContentView = content;
        picker->searchIconImageView = icon;
        picker->collectionViewBottomConstraint = collectionBottom;
        picker->inputContainer = background;
        // The same view as searchIconImageView above, so an image set through either outlet shows
        // in both.
        picker->searchIcon = icon;
        send->accessibilityIdentifier = "send";
        picker->sendButton = send;
        picker->visualEffect = blur;
        picker->TokenToHeaderBottomConstraint = headerBottom;
        picker->gripper = arrow;
        picker->gripperContainerHeight = stripHeight;
        picker->gripperVerticalOffset = arrowOffset;
        send->addTarget(
            self, pf::Selector("sendButtonPressed:", &OVCustomTagPickerViewController::sendButtonPressed),
            pf::UIControlEvents::touchUpInside);
    }
    return root;
}

// Turns an outlet into a reference, or stops with the outlet's name in the message instead of
// failing later on a null pointer.
template <class T>
T& required(const std::shared_ptr<T>& outlet, const char* name) {
    if (!outlet) {
        pf::fatal(std::string("OVCustomTagPickerViewController: the outlet ") + name + " is not connected");
    }
    return *outlet;
}

// The lock taken here ends on return, so the reference is good only while something else, such as
// the view tree, owns the object. Use it at once and do not store it.
template <class T>
T& required(const std::weak_ptr<T>& outlet, const char* name) {
    auto value = outlet.lock();
    if (!value) {
        pf::fatal(std::string("OVCustomTagPickerViewController: the outlet ") + name + " is not connected");
    }
    return *value;
}

}  // namespace

OVCustomTagPickerViewController::~OVCustomTagPickerViewController() = default;

std::shared_ptr<OVCustomTagPickerViewController> OVCustomTagPickerViewController::controller(
    const std::vector<std::shared_ptr<OVSimpleObject>>& content, bool sortAlpha,
    std::optional<std::string> placeHolder) {
    // The scene has to be registered before the next call can look it up by its identifier.
    ov::addInputPickerScene(
        kSceneId,
        [] {
            return std::make_shared<OVCustomTagPickerViewController>(std::string(kSceneId),
                                                                     ov::MerrowBundle());
        },
        makeTagPickerSceneView);
    auto picker = ov::inputPickerController<OVCustomTagPickerViewController>(kSceneId);
    Tags tags;
    for (const auto& item : content) {
        tags.push_back(ov::initWithOvSimpleObject(*item));
    }
    // Set before the picker is handed out, so the values are in place when the view is loaded;
    // initTokenInputView() reads the placeholder.
    picker->content = std::move(tags);
    picker->placeHolder = std::move(placeHolder);
    picker->orderTagByAlphabeticalOrder = sortAlpha;
    return picker;
}

void OVCustomTagPickerViewController::awakeFromNib() {
    NFBTagPickerViewController::awakeFromNib();
    // Cleared after the base call, so that a picker starts with nothing chosen whatever the base
    // has set up.
    preSelectedContent.clear();
    selectedContent.clear();
}

void OVCustomTagPickerViewController::initTokenInputView() {
    auto& field = required(tokenInputView, "tokenInputView");
    field.setFieldName("      ");
    field.setPlaceholderText(placeHolder);
    field.setDrawBottomBorder(false);
    field.setDelegate(std::static_pointer_cast<OVCustomTagPickerViewController>(shared_from_this()));
    field.setTintColor(nk::main());
}

void OVCustomTagPickerViewController::fitTokenArea() {
    // The loaded check comes first because asking for view() would otherwise load it. The
    // constraints are missing until the scene's outlets are connected.
    if (!isViewLoaded() || !tokenInputViewHeightConstraint || !scrollViewHeightConstraint) {
        return;
    }
    // For a field 130 high, a picker 300 high gives min(130, 100) = 100 and one 600 high gives
    // min(130, 200) = 130. A closed drawer of height 0 gives 0.
    const pf::CGFloat wanted =
        std::min(tokenInputViewHeightConstraint->constant(), view()->bounds().height() / 3.0);
    // This runs inside a layout pass, and a changed constant asks for another one. Writing only on
    // a real difference, with a tolerance for rounding, lets the passes come to an end.
    if (std::abs(scrollViewHeightConstraint->constant() - wanted) > 1e-9) {
        scrollViewHeightConstraint->setConstant(wanted);
        // A low drawer scrolls the token field to its last line; once the whole field fits
        // again, it shows from its top instead of staying scrolled past its end.
        if (!canAdjustScroll() && tokenScrollView) {
            tokenScrollView->setContentOffset({0, 0});
        }
    }
}

void OVCustomTagPickerViewController::restAtFirstTag() {
    // Scrolling is on only while the drawer is open.
    if (!collectionView || collectionView->isScrollEnabled()) {
        return;
    }
    auto& collection = *collectionView;
    // Brings the item positions up to date first, so the scroll does not aim at those of an
    // earlier size.
    collection.layoutIfNeeded();
    // Item 0 exists only while some tag is still on offer; with every tag chosen there is nothing
    // to scroll to.
    if (collection.numberOfSections() > 0 && collection.numberOfItems(0) > 0) {
        collection.scrollToItem(pf::IndexPath::forItem(0, 0), pf::UICollectionViewScrollPosition::top, false);
    }
}

void OVCustomTagPickerViewController::viewDidLoad() {
    NFBTagPickerViewController::viewDidLoad();
    // The notification center keeps the closures, so they hold the picker weakly; a strong pointer
    // would stop it from ever being destroyed and its observations from ending.
    std::weak_ptr<OVCustomTagPickerViewController> weakSelf =
        std::static_pointer_cast<OVCustomTagPickerViewController>(shared_from_this());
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
    // A chat theme must be installed before the view loads. Its absence is fatal, while a theme
    // that merely lacks input images is accepted.
    auto appearance = OVAppearanceManager::shared()->appearance;
    if (!appearance) {
        pf::fatal("OVCustomTagPickerViewController: no chat theme is installed");
    }
    // A theme without input images leaves the top row's images empty.
    const auto input = appearance->inputAppearance;
    required(inputContainer, "inputContainer").setImage(input ? input->inputTextContainer : std::nullopt);
    required(sendButton, "sendButton")
        .setImage(input ? input->sendIcon : std::nullopt, pf::UIControlState::normal);
    required(searchIcon, "searchIcon").setImage(input ? input->searchIcon : std::nullopt);
    required(visualEffect, "visualEffect")
        .setEffect(pf::UIBlurEffect{NKUIDefaultAppearanceManager::shared()->darkTheme()
                                        ? pf::UIBlurEffect::Style::dark
                                        : pf::UIBlurEffect::Style::extraLight});
}

void OVCustomTagPickerViewController::sendButtonPressed(pf::UIButton&) {
    // Two empty cases are dropped here: no closure was ever set, or the one set holds no function.
    if (!m_sendClosure || !*m_sendClosure) {
        return;
    }
    // Each chosen tag becomes a new OVSimpleObject in the answer, in the order of selectedContent.
    // With nothing chosen, the answer is sent with an empty list.
    OVMessageContent::MultipleObject answer;
    for (const auto& tag : selectedContent) {
        answer.objects.push_back(std::make_shared<OVSimpleObject>(*tag));
    }
    (*m_sendClosure)(OVMessageContent(std::move(answer)), {}, nullptr);
}

void OVCustomTagPickerViewController::keyboardWillAppear() {
    auto container =
        std::dynamic_pointer_cast<OVDrawerContainerController>(ov::drawerContainerController(*this));
    // Only a partially revealed drawer is raised; in any other position it stays where it is. The
    // cast gives null when the picker is not inside such a drawer, and then nothing happens.
    if (container && container->drawerPosition() == OVDrawerPosition::partiallyRevealed) {
        container->setDrawerPosition(OVDrawerPosition::open, true);
    }
}

// The drawer keeps its position when the keyboard leaves. The reverse link is in
// drawerPositionDidChange, which ends editing when the drawer is no longer open.
void OVCustomTagPickerViewController::keyboardWillDisappear() {}

// Opens the drawer from whatever position it is in, unlike keyboardWillAppear().
void OVCustomTagPickerViewController::searchBarTextDidBeginEditing(pf::UISearchBar&) {
    if (auto container =
            std::dynamic_pointer_cast<OVDrawerContainerController>(ov::drawerContainerController(*this))) {
        container->setDrawerPosition(OVDrawerPosition::open, true);
    }
}

void OVCustomTagPickerViewController::setDrawerBottomSafeArea(pf::CGFloat inset) {
    m_drawerBottomSafeArea = inset;
    // The collection outlet is connected only when the scene is built, so the view has to be
    // loaded before the outlet is required.
    loadViewIfNeeded();
    required(collectionView, "collectionView").setContentInset(pf::EdgeInsets{0, 0, inset, 0});
}

// Collapsed is listed, but the drawer does not rest there: drawerPositionDidChange sends it on to
// partially revealed.
std::vector<OVDrawerPosition> OVCustomTagPickerViewController::supportedDrawerPositions() {
    return {OVDrawerPosition::partiallyRevealed, OVDrawerPosition::open, OVDrawerPosition::collapsed,
            OVDrawerPosition::closed};
}

void OVCustomTagPickerViewController::drawerPositionDidChange(OVDrawerContainerController& drawer,
                                                              pf::CGFloat bottomSafeArea) {
    // Comes first because it also loads the view, on which all the outlets used below depend.
    setDrawerBottomSafeArea(bottomSafeArea);
    const auto position = drawer.drawerPosition();
    // When collapsed, the spacing under the token area also covers the bottom safe area: an inset
    // of 34 gives 42. In the other positions it returns to 8.
    required(TokenToHeaderBottomConstraint, "TokenToHeaderBottomConstraint")
        .setConstant(position == OVDrawerPosition::collapsed ? bottomSafeArea + 8 : 8);
    // Must be set before restAtFirstTag() below, which does nothing while scrolling is enabled.
    required(collectionView, "collectionView").setScrollEnabled(position == OVDrawerPosition::open);
    if (position != OVDrawerPosition::open) {
        auto& tokens = required(tokenInputView, "tokenInputView");
        tokens.endEditing();
        // The search goes with the keyboard: a drawer at rest offers every tag not chosen yet,
        // never only those a forgotten search text still matches.
        if (tokens.text()) {
            tokens.textField()->setText(std::nullopt);
            refreshData();
        }
        // Runs after the refresh, so that it scrolls the full list and not the one the old search
        // had narrowed.
        restAtFirstTag();
    }
    if (position == OVDrawerPosition::partiallyRevealed) {
        const pf::CGFloat height = partialRevealDrawerHeight(bottomSafeArea);
        ov::postInputHeight(*this, height);
        const bool modern = pf::PlatformInfo::current().osMajor >= 11;
        // From major version 11 on, this repeats the height just posted; below that, it is 20
        // points larger.
        ov::postInputHeight(*this, modern ? height : height + 20);
    }
    view()->setHidden(position == OVDrawerPosition::closed);
    // The strip is built 20 high and becomes 3 high at the first position change. The same values
    // are set at each later change, whatever the position.
    required(gripperContainerHeight, "gripperContainerHeight").setConstant(3);
    required(gripperVerticalOffset, "gripperVerticalOffset").setConstant(0);
    required(gripper, "gripper").update(OVArrowView::Position::middle, true);
    // Kept last: the request may lead back into this method for the new position, and by then the
    // work for the collapsed one is complete.
    if (position == OVDrawerPosition::collapsed) {
        drawer.setDrawerPosition(OVDrawerPosition::partiallyRevealed, true);
    }
}
