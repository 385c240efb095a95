// The drawer choice picker: the content of the conversation screen's pull-up drawer for a
// question whose choices are buttons. It is a frame around one content screen, the list of
// choices (OVListInputTableViewController) or the collection of choices
// (OVCollectionInputPickerController): from top to bottom the gripper strip, the search header
// (shown only when the question allows search), a separator line and the content area, with
// the empty-state label over the content, all on a blurred background. The content sends the
// answer itself; the frame gives the drawer its heights and positions, hands the search text
// on, and keeps the content's scrolling, bottom inset and the keyboard in step with the
// drawer's position.
//
// Made only through controller(), from the scene "BasicInputPickerController" of the
// storyboard "InputPicker". The picker owns its content screen (as a child); the drawer
// container owns the picker while it is its content. It observes the keyboard's will-show and
// will-hide notifications until it is destroyed. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/content/OVSimpleObject.hpp"
#include "Merrow/inputcontract/InputNotificationNames.hpp"
#include "Merrow/inputcontract/OVBasicInputLayoutMode.hpp"
#include "Merrow/inputcontract/OVInputType.hpp"
#include "Merrow/pickers/OVArrowView.hpp"
#include "Merrow/pickers/OVBasicInputEmmbeddedController.hpp"
#include "Merrow/pickers/OVDrawerContainerController.hpp"
#include "platform/runtime/ObservationToken.hpp"
#include "platform/ui/controllers/UISearchBarDelegate.hpp"
#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/controls/UIVisualEffectView.hpp"
#include "platform/ui/core/NSLayoutConstraint.hpp"
#include "platform/ui/core/UITextField.hpp"

class OVBasicInputPickerController : public pf::UIViewController,
                                     public OVInputType,
                                     public OVDrawerContentDelegate,
                                     public pf::UISearchBarDelegate {
public:
    using Items = std::vector<std::shared_ptr<OVSimpleObject>>;

    static constexpr const char* kSceneId = "BasicInputPickerController";
    // The reference height of the input area: the cap of the partially revealed height and the
    // size above which the open position is offered.
    static constexpr pf::CGFloat kDefaultKeyboardHeight = ov::defautKeyboardHeight;

    OVBasicInputPickerController() = default;
    OVBasicInputPickerController(std::optional<std::string> nibName, std::shared_ptr<pf::Bundle> bundle)
        : pf::UIViewController(std::move(nibName), std::move(bundle)) {}
    ~OVBasicInputPickerController() override;

    // The choices, in display order.
    std::optional<Items> localContent;
    // The search field's placeholder.
    std::optional<std::string> placeholder;

    // --- outlets ---
    std::shared_ptr<pf::UITextField> textResponder;
    std::weak_ptr<pf::UIView> textInputPlaceholder;
    std::weak_ptr<pf::UIView> scrollViewContainer;
    std::weak_ptr<pf::UILabel> emptyViewLabel;
    bool allowSearch = false;
    std::shared_ptr<pf::UIVisualEffectView> visualEffect;
    std::shared_ptr<pf::UIView> gripperContainer;
    std::shared_ptr<pf::UIView> separator;
    std::shared_ptr<pf::UIImageView> searchIcon;
    std::weak_ptr<pf::UIImageView> inputContainer;
    std::weak_ptr<pf::NSLayoutConstraint> TokenToHeaderBottomConstraint;
    std::weak_ptr<OVArrowView> gripper;
    std::weak_ptr<pf::NSLayoutConstraint> gripperContainerHeight;
    std::weak_ptr<pf::NSLayoutConstraint> gripperVerticalOffset;

    // The embedded content, made when the view loads.
    std::shared_ptr<OVBasicInputEmmbeddedController> emmbededController;
    std::optional<OVBasicInputLayoutMode> emmbededlayoutMode;

    // The picker of the scene with the choices (sorted by title when `sortAlpha`, a missing
    // title counting as ""), the localised search placeholder, the layout mode and its search
    // flag; its view is not loaded.
    static std::shared_ptr<OVBasicInputPickerController> controller(Items content, bool sortAlpha,
                                                                    OVBasicInputLayoutMode layoutMode);

    // --- OVInputType ---
    const std::optional<OVInputSendClosure>& sendClosure() const override { return m_sendClosure; }
    // Keeps the closure and hands it to the embedded content, which must exist (the view is
    // loaded first).
    void setSendClosure(OVInputSendClosure closure) override;
    OVInputLayoutMode layoutMode() const override { return OVInputLayoutMode::multipleSizeDrawer; }

    // The content screen of the layout mode, with the picker's separator and empty-state label.
    virtual std::shared_ptr<OVBasicInputEmmbeddedController> initEmmbeddedController();
    // Keyboard observers: the keyboard opens the drawer from partially revealed.
    virtual void keyboardWillAppear();
    virtual void keyboardWillDisappear();
    // The height that shows everything: gripper strip + 0.5 + (search header when shown) + 0.5
    // + the content's height.
    virtual pf::CGFloat estimatedSize();
    // The search field's action: hands its text to the content.
    virtual void textFieldValueChanged(pf::NSObject& sender);
    // Whether the drawer offers the open (and collapsed) position.
    bool supportOpenPosition();

    pf::CGFloat drawerBottomSafeArea() const { return m_drawerBottomSafeArea; }
    // Loads the view and gives the content's scroll view that bottom inset.
    void setDrawerBottomSafeArea(pf::CGFloat inset);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // --- drawer content ---
    pf::CGFloat collapsedDrawerHeight(pf::CGFloat bottomSafeArea) override;
    pf::CGFloat partialRevealDrawerHeight(pf::CGFloat bottomSafeArea) override;
    std::vector<OVDrawerPosition> supportedDrawerPositions() override;
    void drawerPositionDidChange(OVDrawerContainerController& drawer, pf::CGFloat bottomSafeArea) override;
    void drawerDisplayModeDidChange(OVDrawerContainerController& drawer) override;
    // The embedded content's scroll view, once the view has loaded.
    std::shared_ptr<pf::UIScrollView> drawerChoicesScrollView() override {
        return emmbededController ? emmbededController->scrollView() : nullptr;
    }

    // --- search bar ---
    void searchBarTextDidBeginEditing(pf::UISearchBar& searchBar) override;

private:
    OVBasicInputEmmbeddedController& requiredContent(const char* use);

    std::optional<OVInputSendClosure> m_sendClosure;
    pf::CGFloat m_drawerBottomSafeArea = 0;
    pf::ObservationToken m_keyboardShowToken;
    pf::ObservationToken m_keyboardHideToken;
};
