// The container screen of the older chat screen: an area for the bubble list and an area for
// the text bar, laid out by the host's storyboard "ChatController" (its initial scene), which
// connects the outlets. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/core/UITextField.hpp"

class OVChatContainer : public pf::UIViewController {
public:
    OVChatContainer() = default;
    OVChatContainer(std::optional<std::string> nibName, std::shared_ptr<pf::Bundle> bundle)
        : pf::UIViewController(std::move(nibName), std::move(bundle)) {}

    // Outlets: a text field of the scene (unused), the area of the text bar and the area of
    // the bubble list.
    std::shared_ptr<pf::UITextField> fakeChatInput;
    std::shared_ptr<pf::UIView> inputViewContainer;
    std::shared_ptr<pf::UIView> chatControllerContainerView;

    // The initial scene of the application's storyboard "ChatController"; a scene of another
    // class is a programming error.
    static std::shared_ptr<OVChatContainer> controller();
};
