/*
 * Builds the conversation screen's view tree in code and registers it under the storyboard and
 * scene names. registerChatMessageScene stores makeChatMessageSceneView as the nib and, beside it,
 * a closure that makes the controller with the same name, so the view builder later receives that
 * controller as its owner and fills its outlets. registerConversationScreen runs that step first
 * and then hands the screen factory a function that makes a screen from a conversation id and a
 * weak delegate.
 */
#include "Merrow/chatscreen/ChatScreenStoryboard.hpp"

#include "Merrow/chatscreen/OVChatMessageViewController.hpp"
#include "Merrow/sdkapi/OVConversationScreenFactory.hpp"
#include "Merrow/theme/MerrowBundle.hpp"
#include "platform/gfx/UIColor.hpp"
#include "platform/runtime/ResourceRegistry.hpp"
#include "platform/ui/controllers/UIBarButtonItem.hpp"
#include "platform/ui/controllers/UINavigationItem.hpp"
#include "platform/ui/controllers/UIStoryboard.hpp"

namespace ov {

std::shared_ptr<pf::UIView> makeChatMessageSceneView(pf::UIViewController& owner) {
    using pf::UIViewAutoresizing;
    // The size is a starting value: the backdrop copies these bounds and then stretches by its
    // autoresizing mask, while the other subviews follow the root's edges through constraints.
    auto root = pf::UIView::make(pf::Rect{0, 0, 375, 667});
    root->setBackgroundColor(pf::UIColor::white());

    auto backdrop = pf::UIView::make<pf::UIVisualEffectView>();
    backdrop->setFrame(root->bounds());
    backdrop->setAutoresizingMask(UIViewAutoresizing::flexibleWidth | UIViewAutoresizing::flexibleHeight);
    root->addSubview(backdrop);

    auto chatContainer = pf::UIView::make();
    chatContainer->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(chatContainer);
    // The conversation starts under what covers the top of the screen (the status bar and a
    // navigation bar), so that neither its first bubble nor the open drawer hides under a bar.
    root->addConstraints({chatContainer->topAnchor().constraint(owner.topLayoutGuide()->bottomAnchor()),
                          root->bottomAnchor().constraint(chatContainer->bottomAnchor()),
                          chatContainer->leadingAnchor().constraint(root->leadingAnchor()),
                          root->trailingAnchor().constraint(chatContainer->trailingAnchor())});

    auto slot = pf::UIView::make<OVPlaceHolderInputView>();
    slot->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Added after the chat container, which reaches down to the same bottom edge, so that the slot
    // is drawn over it.
    root->addSubview(slot);
    slot->container = pf::UIView::make();
    slot->container->setTranslatesAutoresizingMaskIntoConstraints(false);
    slot->addSubview(slot->container);
    slot->addConstraints({slot->container->topAnchor().constraint(slot->topAnchor()),
                          slot->bottomAnchor().constraint(slot->container->bottomAnchor()),
                          slot->container->leadingAnchor().constraint(slot->leadingAnchor()),
                          slot->trailingAnchor().constraint(slot->container->trailingAnchor())});
    // The root is the first item and the slot the second, so the equation reads root bottom = slot
    // bottom + constant. A constant of 300 therefore lifts the slot's bottom edge 300 points above
    // the root's; swapping the two items would push it down instead.
    auto bottom = std::make_shared<OVKeyboard2LayoutConstraint>(root, pf::NSLayoutAttribute::bottom,
                                                                pf::NSLayoutRelation::equal, slot,
                                                                pf::NSLayoutAttribute::bottom, 1, 0);
    root->addConstraints({slot->leadingAnchor().constraint(root->leadingAnchor()),
                          root->trailingAnchor().constraint(slot->trailingAnchor())});
    root->addConstraint(bottom);
    // The constraint is made in code rather than unpacked from a nib, so its wake-up call has to
    // be made by hand here.
    bottom->awakeFromNib();

    // An owner of another class still gets the whole view, with no outlets connected.
    if (auto* screen = dynamic_cast<OVBotController*>(&owner)) {
        screen->chatContainerView = chatContainer;
        screen->keyboardInputView = slot;
        screen->bottomKeyboardInputViewConstraint = bottom;
    }
    if (auto* screen = dynamic_cast<OVChatMessageViewController*>(&owner)) {
        screen->visualEffect = backdrop;
        // The scene's navigation items: the Test menu of the input catalogue and a restart of
        // the bot, on the right, reading "Test  Restart".
        auto target = std::static_pointer_cast<pf::NSObject>(screen->shared_from_this());
        auto restart = std::make_shared<pf::UIBarButtonItem>(
            std::optional<std::string>(kRestartItemTitle), pf::UIBarButtonItemStyle::plain, target,
            PF_SELECTOR(OVChatMessageViewController, restartBot));
        auto test = std::make_shared<pf::UIBarButtonItem>(
            std::optional<std::string>(kTestItemTitle), pf::UIBarButtonItemStyle::plain, target,
            PF_SELECTOR(OVChatMessageViewController, showInputKeyboardOption));
        // The first right item takes the outermost place, so restart comes before test in the list
        // to be read after it on screen.
        screen->navigationItem()->rightBarButtonItems = {restart, test};
    }
    return root;
}

void registerChatMessageScene() {
    // Runs before the lookup below, so that the scenes it registers are found and carried over.
    registerChatControllerStoryboard();
    const auto bundle = MerrowBundle();
    auto registry = pf::ResourceRegistry::shared();
    using DefinitionPtr = std::shared_ptr<const pf::UIStoryboard::Definition>;
    const auto current =
        registry->get<DefinitionPtr>(pf::kStoryboardKind, bundle->name(), kChatMessageStoryboardName);
    if (current && *current && (*current)->scenes.count(kChatMessageSceneId) != 0) {
        return;
    }
    pf::UIViewController::registerNib(bundle->name(), kChatMessageSceneId, makeChatMessageSceneView);
    // The registered definition is const, so the new scene goes into a copy. Starting from an
    // empty definition while one exists would leave its other scenes out of what is registered
    // below.
    pf::UIStoryboard::Definition definition =
        current && *current ? **current : pf::UIStoryboard::Definition{};
    // The closure makes a new controller on each call. The scene id doubles as the nib name and
    // must stay equal to the name given to registerNib above, since that name ties the controller
    // to its view builder.
    definition.scenes[kChatMessageSceneId] =
        pf::UIStoryboard::Scene{[] {
                                    return std::make_shared<OVChatMessageViewController>(
                                        std::string(kChatMessageSceneId), MerrowBundle());
                                },
                                {},
                                {}};
    pf::UIStoryboard::registerStoryboard(bundle->name(), kChatMessageStoryboardName, std::move(definition));
}

void registerConversationScreen() {
    registerChatMessageScene();
    OVConversationScreenFactory::setFunction(
        [](const std::string& chatConversationId,
           const std::weak_ptr<OVChatMessageViewControllerDelegate>& delegate) {
            return OVChatMessageViewController::controller(chatConversationId, delegate);
        });
}

}  // namespace ov
