/*
 * Joins a container, a bubble list and a text bar into one chat screen. The container is fetched
 * in both constructors; viewDidLoad() then adds it to the view before the two parts that go into
 * its areas. Text sent from the bar ends in userDidInput(), whose version here is fatal.
 */
#include "Merrow/chatscreen/OVChatController.hpp"

#include "Merrow/chatinputs/ChatInputsResources.hpp"
#include "Merrow/chatinputs/OVTextInputView.hpp"
#include "NKExtensions/ui/UIViewControllerHelpers.hpp"
#include "NKExtensions/ui/UIViewHelpers.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/Trace.hpp"

OVChatController::OVChatController() : mainContainerController(OVChatContainer::controller()) {}

OVChatController::OVChatController(std::optional<std::string> nibName, std::shared_ptr<pf::Bundle> bundle)
    : pf::UIViewController(std::move(nibName), std::move(bundle)),
      mainContainerController(OVChatContainer::controller()) {}

void OVChatController::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    // shared_from_this() needs a screen already owned by a shared_ptr, which is why the list gets
    // its delegate here and not in a constructor.
    auto self = std::static_pointer_cast<OVChatController>(shared_from_this());
    bubbleController =
        OVBubbleViewController::controller(std::static_pointer_cast<OVBubbleViewControllerDelegate>(self));
    nk::addChildViewController(self, mainContainerController, view());
    // Both areas are used as parents below, and initInputView() dereferences one of them, so a
    // missing outlet has to stop here.
    if (!mainContainerController->chatControllerContainerView ||
        !mainContainerController->inputViewContainer) {
        pf::fatal(
            "OVChatContainer: the outlets chatControllerContainerView and inputViewContainer must be "
            "connected");
    }
    nk::addChildViewController(self, bubbleController, mainContainerController->chatControllerContainerView);
    // Called last, since it is virtual: an override finds the container and the bubble list in
    // place.
    initInputView();
}

void OVChatController::initInputView() {
    std::weak_ptr<OVChatController> weak = std::static_pointer_cast<OVChatController>(shared_from_this());
    auto bar = OVTextInputView::view(std::nullopt, ov::kTextInputViewNibName, nullptr,
                                     [weak](const std::string& text) {
                                         if (auto self = weak.lock()) {
                                             self->userDidInput(OVMessageContent::text(text, false));
                                         }
                                     });
    if (bar->attachmentPlaceholder) {
        bar->attachmentPlaceholder->setHidden(true);
    }
    nk::addFullScreenView(*mainContainerController->inputViewContainer, bar);
}

void OVChatController::userDidInput(const OVMessageContent&) {
    pf::fatal("Must be overriden");
}

void OVChatController::shouldRetrySendingMessage(const std::string&) {
    pf::trace("shouldRetrySendingMessage");
}

void OVChatController::scrollViewDidScroll(pf::UIScrollView&) {}

void OVChatController::chatCellButtonPressed(const std::string&) {
    pf::trace("chatCellButtonPressed");
}

void OVChatController::avatarWasPressed() {
    pf::trace("avatarWasPressed");
}
