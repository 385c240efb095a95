// The drawer tag picker: the content of the conversation screen's pull-up drawer for a question
// that asks for several tags. It is the form builder's tag picker with the chat's look and the
// drawer's behaviour: the gripper strip at the top, then a row with the token field (the chosen
// tags as tokens, the typed text as the search), the search icon and the send button, then the
// collection of the tags not chosen yet, on a blurred background. The send button answers with
// every chosen tag, in the order chosen. The typed search lasts while the drawer is open: at
// rest, the field is empty and every tag not chosen yet is offered. There is no tag creation, no done or
// cancel button and no dismiss callback.
//
// Made only through controller(), from the scene "CustomTagPickerViewController" of the
// storyboard "InputPicker". The drawer container owns the picker while it is its content. The
// picker observes the keyboard's will-show and will-hide notifications until it is destroyed.
// Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DORavuZuzodad/suggest/NFBTagPickerViewController.hpp"
#include "Merrow/content/OVSimpleObject.hpp"
#include "Merrow/inputcontract/InputNotificationNames.hpp"
#include "Merrow/inputcontract/OVInputType.hpp"
#include "Merrow/pickers/OVArrowView.hpp"
#include "Merrow/pickers/OVDrawerContainerController.hpp"
#include "platform/runtime/ObservationToken.hpp"
#include "platform/ui/controllers/UISearchBarDelegate.hpp"
#include "platform/ui/controls/UIButton.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/controls/UIVisualEffectView.hpp"
#include "platform/ui/core/NSLayoutConstraint.hpp"

class OVCustomTagPickerViewController : public NFBTagPickerViewController,
                                        public OVInputType,
                                        public OVDrawerContentDelegate,
                                        public pf::UISearchBarDelegate {
public:
    static constexpr const char* kSceneId = "CustomTagPickerViewController";
    // The reference height of the input area: the partially revealed height without the inset.
    static constexpr pf::CGFloat kDefaultKeyboardHeight = ov::defautKeyboardHeight;

    explicit OVCustomTagPickerViewController(std::optional<std::string> nibName = std::nullopt,
                                             std::shared_ptr<pf::Bundle> bundle = nullptr)
        : NFBTagPickerViewController(std::move(nibName), std::move(bundle)) {}
    ~OVCustomTagPickerViewController() override;

    // --- outlets ---
    std::shared_ptr<pf::UIImageView> inputContainer;
    std::shared_ptr<pf::UIButton> sendButton;
    std::shared_ptr<pf::UIImageView> searchIcon;
    std::shared_ptr<pf::UIVisualEffectView> visualEffect;
    std::weak_ptr<pf::NSLayoutConstraint> TokenToHeaderBottomConstraint;
    std::weak_ptr<OVArrowView> gripper;
    std::weak_ptr<pf::NSLayoutConstraint> gripperContainerHeight;
    std::weak_ptr<pf::NSLayoutConstraint> gripperVerticalOffset;

    // The picker of the scene with every item as a tag (in the given order), the placeholder
    // and the sort flag; nothing chosen. Its view is not loaded.
    static std::shared_ptr<OVCustomTagPickerViewController> controller(
        const std::vector<std::shared_ptr<OVSimpleObject>>& content, bool sortAlpha,
        std::optional<std::string> placeHolder);

    // --- OVInputType ---
    const std::optional<OVInputSendClosure>& sendClosure() const override { return m_sendClosure; }
    // The send button answers once: later presses are dropped.
    void setSendClosure(OVInputSendClosure closure) override {
        m_sendClosure = ov::answeringOnce(std::move(closure));
    }
    OVInputLayoutMode layoutMode() const override { return OVInputLayoutMode::multipleSizeDrawer; }

    // The send button's action: answers with the chosen tags (possibly none).
    virtual void sendButtonPressed(pf::UIButton& sender);
    virtual void keyboardWillAppear();
    virtual void keyboardWillDisappear();

    pf::CGFloat drawerBottomSafeArea() const { return m_drawerBottomSafeArea; }
    // Loads the view and gives the collection that bottom inset.
    void setDrawerBottomSafeArea(pf::CGFloat inset);

    // Six spaces as field name, the placeholder, no bottom border, the picker as delegate, the
    // main tint.
    void initTokenInputView() override;
    void awakeFromNib() override;
    void viewDidLoad() override;
    // The token area takes the smaller of the token field's height and a third of the picker's
    // height. The scene's root view asks for it at each of its layouts: the drawer lays its
    // content out at its own height, 0 while closed, and the field reports its height only
    // when that height changes.
    void fitTokenArea();
    // While the drawer is not open, the collection shows from its first tag: the scene's root
    // view asks for it after each of its layouts, as the position change scrolls there before
    // the drawer has laid the picker out at the position's height.
    void restAtFirstTag();

    // --- drawer content ---
    pf::CGFloat collapsedDrawerHeight(pf::CGFloat bottomSafeArea) override { return bottomSafeArea + 68; }
    pf::CGFloat partialRevealDrawerHeight(pf::CGFloat bottomSafeArea) override {
        return kDefaultKeyboardHeight + bottomSafeArea;
    }
    std::vector<OVDrawerPosition> supportedDrawerPositions() override;
    void drawerPositionDidChange(OVDrawerContainerController& drawer, pf::CGFloat bottomSafeArea) override;
    void drawerDisplayModeDidChange(OVDrawerContainerController&) override {}
    // The tag collection.
    std::shared_ptr<pf::UIScrollView> drawerChoicesScrollView() override { return collectionView; }

    // --- search bar ---
    void searchBarTextDidBeginEditing(pf::UISearchBar& searchBar) override;

private:
    std::optional<OVInputSendClosure> m_sendClosure;
    pf::CGFloat m_drawerBottomSafeArea = 0;
    pf::ObservationToken m_keyboardShowToken;
    pf::ObservationToken m_keyboardHideToken;
};
