// The conversation screen that the entry point hands to the host for one stored
// conversation.
//
// It follows the conversation through two store observations: on every change of the
// message list it shows the messages again (the bubble animation chosen from the counts of
// the change), shows the input the last message asks for (none while the bot is typing or
// after a failure), plays the last message's send effects and tells the host; a change of
// the bot context is reported to the host as inserted and updated entries; the deletion of
// the conversation takes the screen off its navigation stack. The user's answer, from any
// input, becomes a new user message appended to the conversation, with the answer's context
// entries merged into the bot context, in one write transaction; the screen never calls the
// engine, which answers through the store. Inputs that ask for a host screen
// ("showCustomController") get it from the host delegate, presented modally.
//
// Made by the factories (conversation and delegate set before the view loads). Ownership:
// the conversation and its message list are store handles; the delegate is weak; the
// observation callbacks, the host input's callbacks and the Test list's callback hold the
// screen weakly; a delayed input display holds it until it has run. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/chatinputs/OVCustomInputType.hpp"
#include "Merrow/chatscreen/OVBotController.hpp"
#include "Merrow/chatscreen/OVChatMessageViewControllerDelegate.hpp"
#include "Merrow/content/OVImage.hpp"
#include "Merrow/content/OVMessage.hpp"
#include "Merrow/storemodel/OVChatConversation.hpp"
#include "Merrow/storemodel/OVChatMessage.hpp"
#include "platform/runtime/Result.hpp"
#include "platform/runtime/Value.hpp"
#include "platform/store/List.hpp"
#include "platform/store/NotificationToken.hpp"
#include "platform/ui/controls/UIVisualEffectView.hpp"

class OVChatMessageViewController : public OVBotController {
public:
    // The sender ids of the bot's and of the user's messages.
    static constexpr const char* kServerSenderId = "serverId";
    static constexpr const char* kLocalSenderId = "localId";

    OVChatMessageViewController();
    OVChatMessageViewController(std::optional<std::string> nibName, std::shared_ptr<pf::Bundle> bundle);
    ~OVChatMessageViewController() override;

    // The followed conversation, a stored record.
    std::shared_ptr<OVChatConversation> conversation;
    // The conversation's message list, set when the view loads.
    std::optional<pf::List<OVChatMessage>> messages;
    // The host's receiver of the reports.
    std::weak_ptr<OVChatMessageViewControllerDelegate> delegate;
    std::optional<pf::NotificationToken> notificationToken;
    std::optional<pf::NotificationToken> conversationToken;
    // Whether the last update of the message list modified messages already there.
    bool lastUpdate = false;
    // Cleared at the first appearance.
    bool isFirstLoad = true;
    // The host input whose screen is presented, until it has answered.
    std::shared_ptr<OVCustomInputType> currentCustomInput;
    std::string currentNickName;
    // Outlet: the blurred backdrop of the scene.
    std::shared_ptr<pf::UIVisualEffectView> visualEffect;

    // The screen of the storyboard "ChatController" (scene "NKChatMessageViewController") for
    // a conversation; its view is not loaded.
    static std::shared_ptr<OVChatMessageViewController> controller(
        std::shared_ptr<OVChatConversation> chatConversation,
        std::weak_ptr<OVChatMessageViewControllerDelegate> delegate = {});
    // The screen of the conversation stored under that id in the entry point's store; none
    // when there is no such conversation, or when the store cannot be opened (one error line).
    static std::shared_ptr<OVChatMessageViewController> controller(
        const std::string& chatConversationId,
        std::weak_ptr<OVChatMessageViewControllerDelegate> delegate = {});

    // Handler of "showCustomController": presents the host's input screen of that name.
    virtual void showCustomController(const pf::Notification& notification);
    // Runs the conversation's bot again from its start.
    virtual void restartBot();
    // Removes the input, closes the Test list and shows the input of the catalogue entry.
    virtual void startTest(const std::optional<std::string>& id);
    // Presents the Test list of the input catalogue.
    virtual void showInputKeyboardOption();
    // Reports the inserted and updated entries between two bot contexts to the host.
    virtual void notifyChangeInContext(const std::optional<pf::Object>& oldContext,
                                       const std::optional<pf::Object>& newContext);
    // Shows every message again, without animation.
    virtual void refreshData();
    // showInput(animated) after `delay` seconds.
    virtual void showInput(bool animated, double delay);
    // The input object of a stored message; none when it asks for nothing.
    virtual std::shared_ptr<OVInputType> getInputType(const OVChatMessage& message);
    // Shows the input of the last message (none while it is not sent) and plays its effects.
    virtual void showInput(bool animated);
    // The store write of an answer: a new user message with the content and send effects,
    // appended to the conversation, and the context entries merged into the bot context, in
    // one write transaction. Nothing is written for a conversation that no store holds; a
    // deleted conversation fails the write.
    virtual pf::Result<void> addMessage(const OVMessageContent& input,
                                        const std::vector<OVContextObject>& contextObjects,
                                        const std::shared_ptr<OVMessageSendingOption>& sendingOption);
    // The displayed form of a stored message.
    virtual std::shared_ptr<OVMessage> toNKMessage(const OVChatMessage& message);
    // True for the user's own messages.
    virtual bool isMe(const OVChatMessage& message);
    // The avatar of the message's sender: the conversation's avatar URL for the bot's
    // messages when it is an http(s) URL, none otherwise.
    virtual std::optional<OVImage> imageProfile(const OVChatMessage& message);

    // Saves the answer, then tells the host.
    void userDidInput(const OVMessageContent& input, const std::vector<OVContextObject>& contextObjects,
                      const std::shared_ptr<OVMessageSendingOption>& sendingOption) override;
    // Tells the host the bot ended, with the whole bot context.
    void endBot() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    std::shared_ptr<OVChatMessageViewController> sharedScreen();
    // One displayed message per stored message, in list order; each makes its displayed form
    // (toNKMessage) when the list first asks it for more than its id and date. After a change
    // of the list, the messages it left alone keep the form they had.
    std::vector<std::shared_ptr<OVMessage>> displayedMessages(const pf::CollectionChange* change = nullptr);
    // For a change that only appended messages and modified earlier ones (with the same bot
    // avatar): the displayed list and the list's chatContent take the new and modified
    // messages in place, and `replaced` and `added` say which; false, with nothing changed,
    // for any other change.
    bool displayAppendedMessages(const pf::CollectionChange& change,
                                 std::vector<OVBubbleViewController::MessageReplacement>& replaced,
                                 std::vector<std::shared_ptr<OVMessage>>& added);
    void messagesDidChange(const pf::CollectionChange& change);
    void conversationDidChange(const pf::ObjectChange& change);
    // Takes this screen, and only it, off its navigation stack.
    void leaveNavigationStack();
    // Dismisses, animated, what the screen presents, then runs `completion`; runs it at once
    // when nothing is presented.
    void dismissPresented(std::function<void()> completion);

    pf::ObservationToken m_customControllerToken;
    // What displayedMessages() returned last, and the bot avatar it was made with.
    std::vector<std::shared_ptr<OVMessage>> m_displayed;
    std::string m_displayedAvatarUrl;
};
