// The older chat screen: a bubble list above a growing text bar, both placed in a container
// screen from the host's storyboard. It follows no store and shows no bot input; a host
// subclass overrides userDidInput() and fills the bubble list itself. Nothing in the framework
// creates it.
//
// The container is made with the screen (the storyboard must be there by then); the bubble
// list and the text bar when the view loads. The text bar's send callback holds the screen
// weakly. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Merrow/bubbles/OVBubbleViewController.hpp"
#include "Merrow/chatscreen/OVChatContainer.hpp"
#include "Merrow/content/OVMessageContent.hpp"
#include "platform/ui/core/UITextView.hpp"

class OVChatController : public pf::UIViewController, public OVBubbleViewControllerDelegate {
public:
    OVChatController();
    OVChatController(std::optional<std::string> nibName, std::shared_ptr<pf::Bundle> bundle);

    std::shared_ptr<OVChatContainer> mainContainerController;
    std::shared_ptr<OVBubbleViewController> bubbleController;
    // Not used.
    std::shared_ptr<pf::UITextView> inputText;

    // Puts the text bar (no attachment area) into the container's input area.
    virtual void initInputView();
    // The sink of the text bar; a subclass must override it ("Must be overriden").
    virtual void userDidInput(const OVMessageContent& input);

    // Each of the two writes its own name as a console line; a scroll does nothing.
    void shouldRetrySendingMessage(const std::string& messageId) final;
    void scrollViewDidScroll(pf::UIScrollView& scrollView) final;
    void chatCellButtonPressed(const std::string& messageId) final;
    // Writes "avatarWasPressed"; nothing calls it.
    void avatarWasPressed();

    void viewDidLoad() override;
};
