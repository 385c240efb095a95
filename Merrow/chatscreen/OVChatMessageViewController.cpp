/*
 * Shows one stored conversation as a live chat screen. viewDidLoad() fills the bubble list and
 * then observes the stored messages and the conversation; a changed list arrives in
 * messagesDidChange(), which updates the rows, the input and the scroll position. Answers go the
 * other way: userDidInput() has addMessage() write them to the store, and their bubbles appear
 * through that same observation. m_displayed and m_displayedAvatarUrl remember what the last
 * update built, so that untouched entries can be reused. The conversation must be set before the
 * view loads.
 */
#include "Merrow/chatscreen/OVChatMessageViewController.hpp"
#include "Merrow/botmodel/PictureAddress.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "DORavuZuzodad/choice/NFBChoiceController.hpp"
#include "Merrow/chatinputs/SendingOptionChoice.hpp"
#include "Merrow/chatscreen/ChatScreenConstants.hpp"
#include "Merrow/chatscreen/ChatScreenStoryboard.hpp"
#include "Merrow/chatscreen/OVTestInputManager.hpp"
#include "Merrow/content/OVChatUser.hpp"
#include "Merrow/content/OVStandardMessage.hpp"
#include "Merrow/engine/OVManager.hpp"
#include "Merrow/storemodel/ModelStringConversions.hpp"
#include "Merrow/theme/MerrowBundle.hpp"
#include "NKExtensions/core/DispatchMainAfter.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "NKExtensions/ui/UIStoryboardHelpers.hpp"
#include "NKExtensions/ui/UIViewControllerHelpers.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/Excerpt.hpp"
#include "platform/runtime/NotificationCenter.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/runtime/Trace.hpp"
#include "platform/store/Store.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"
#include "platform/ui/controllers/UINavigationItem.hpp"
#include "platform/values/Date.hpp"
#include "platform/values/Url.hpp"

namespace {

// The time of day of `date` (UTC) as "HH:mm:ss.SSS", for the console trace of updates.
std::string timeOfDay(const pf::Date& date) {
    const double seconds = date.timeIntervalSince1970();
    // Rounding down, not toward zero, keeps a moment before 1970 in its own millisecond: -0.5 ms
    // becomes -1, not 0.
    const auto millis = static_cast<long long>(std::floor(seconds * 1000.0));
    // In C++ the remainder of a negative number is negative, so a day is added and the remainder
    // taken again: -1 becomes 86399999, which prints as 23:59:59.999.
    const long long ofDay = ((millis % 86'400'000) + 86'400'000) % 86'400'000;
    char text[16];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", ofDay / 3'600'000, ofDay / 60'000 % 60,
                  ofDay / 1000 % 60, ofDay % 1000);
    return text;
}

// The bubble animation of a change of the message list, from its counts.
OVCellAnimation animationFor(std::size_t insertions, std::size_t deletions, std::size_t modifications) {
    // One insertion without deletions gives the insertion animation; one insertion with one
    // deletion, or a lone modification, gives an update; two deletions without insertions give
    // none.
    if (insertions > deletions) {
        return OVCellAnimation::insertion;
    }
    if (insertions == deletions && (insertions > 0 || modifications > 0)) {
        return OVCellAnimation::update;
    }
    return OVCellAnimation::none;
}

// A displayed message whose content is read from its stored message when the list first
// asks for it. The list asks for the contents of the rows it shows, so opening a long
// conversation reads (parses, and for pictures decodes) only what comes on screen.
class StoredContentMessage : public OVStandardMessage {
public:
    // The base is built before m_stored, so the id, date and flags are read while `stored` still
    // holds the message, and only then is the pointer moved. The empty text given to the base is
    // never shown, because content() below returns m_content.
    StoredContentMessage(std::shared_ptr<OVChatMessage> stored, std::shared_ptr<OVChatUser> sender)
        : OVStandardMessage(stored->id(), stored->sendingDate(), std::move(sender),
                            OVMessageContent::text(""), stored->gdpr(),
                            stored->foregroundAnimation() == std::optional<std::string>("strong")),
          m_stored(std::move(stored)) {}

    // The first result is kept, so a later change of the stored message does not show here. It
    // takes a new entry, which displayedMessages() and displayAppendedMessages() make for a
    // modified row.
    const OVMessageContent& content() const override {
        if (!m_content) {
            m_content = m_stored->messageContent();
            // The content holds what it shows; the stored message may let its texts go.
            m_stored.reset();
        }
        return *m_content;
    }
    void setContent(OVMessageContent content) override {
        m_content = std::move(content);
        m_stored.reset();
    }

private:
    mutable std::shared_ptr<OVChatMessage> m_stored;
    mutable std::optional<OVMessageContent> m_content;
};

// The list's entry for a stored message: it answers the id and the date (what the list reads
// of every message, to make its hour sections and find rows) from what it was made with, and
// makes the displayed form (the screen's toNKMessage) the first time anything else is asked
// or set, from the stored message found by its id. The list asks the rest only of the rows it
// shows and their neighbours, so a long conversation holds one small entry per message and a
// displayed form per row seen, and the stored messages it does not show stay unread.
class DeferredMessage : public OVMessage {
public:
    // The references are weak because the screen holds its entries in m_displayed: a strong one
    // back to it would keep both alive for good.
    DeferredMessage(std::string id, pf::Date createdAt, std::weak_ptr<pf::Store> store,
                    std::weak_ptr<OVChatMessageViewController> screen)
        : m_id(std::move(id)),
          m_createdAt(createdAt),
          m_store(std::move(store)),
          m_screen(std::move(screen)) {}

    // Once the displayed form exists it has to answer, since setMessageId() and setCreatedAt()
    // write to it and leave m_id and m_createdAt as they were.
    const std::string& messageId() const override { return m_made ? m_made->messageId() : m_id; }
    void setMessageId(std::string messageId) override { made().setMessageId(std::move(messageId)); }
    pf::Date createdAt() const override { return m_made ? m_made->createdAt() : m_createdAt; }
    void setCreatedAt(pf::Date createdAt) override { made().setCreatedAt(createdAt); }
    const OVMessageContent& content() const override { return made().content(); }
    void setContent(OVMessageContent content) override { made().setContent(std::move(content)); }
    std::shared_ptr<OVChatUser> sender() const override { return made().sender(); }
    void setSender(std::shared_ptr<OVChatUser> sender) override { made().setSender(std::move(sender)); }
    std::optional<std::string> gprd() const override { return made().gprd(); }
    void setGprd(std::optional<std::string> gprd) override { made().setGprd(std::move(gprd)); }
    bool isStrong() const override { return made().isStrong(); }
    void setIsStrong(bool isStrong) override { made().setIsStrong(isStrong); }
    const std::string& cellIdentifier() const override { return made().cellIdentifier(); }

    // The displayed form, made by the screen (or, once the screen is gone, without the bot's
    // avatar). A message deleted since the list was read shows as an empty text until the
    // list's change takes its row away.
    OVMessage& made() const {
        if (!m_made) {
            // The stored message counts as missing when the store itself is gone, too. A screen
            // that returns null falls through to the last block, which can read `stored` without a
            // check because the missing case has already filled m_made. So m_made is set whichever
            // way is taken.
            auto store = m_store.lock();
            auto stored = store ? store->object<OVChatMessage>(m_id) : nullptr;
            auto screen = m_screen.lock();
            if (!stored) {
                m_made = std::make_shared<OVStandardMessage>(
                    m_id, m_createdAt,
                    std::make_shared<OVChatUser>(OVChatMessageViewController::kLocalSenderId, "", true),
                    OVMessageContent::text(""), std::nullopt, false);
            } else if (screen) {
                m_made = screen->toNKMessage(*stored);
            }
            if (!m_made) {
                m_made = std::make_shared<StoredContentMessage>(
                    stored, std::make_shared<OVChatUser>(stored->isFromServer()
                                                             ? OVChatMessageViewController::kServerSenderId
                                                             : OVChatMessageViewController::kLocalSenderId,
                                                         "", !stored->isFromServer()));
            }
            m_store.reset();
            m_screen.reset();
        }
        return *m_made;
    }

private:
    std::string m_id;
    pf::Date m_createdAt;
    mutable std::weak_ptr<pf::Store> m_store;
    mutable std::weak_ptr<OVChatMessageViewController> m_screen;
    mutable std::shared_ptr<OVMessage> m_made;
};

// The list entry of one stored message.
std::shared_ptr<DeferredMessage> chatScreenDeferredMessage(
    const OVChatMessage& message, const std::weak_ptr<OVChatMessageViewController>& screen) {
    pf::Store* store = message.store();
    return std::make_shared<DeferredMessage>(message.id(), message.sendingDate(),
                                             store ? store->weak_from_this() : std::weak_ptr<pf::Store>(),
                                             screen);
}

// A changed property's value as a context dictionary: a text that holds a JSON object.
std::optional<pf::Object> contextOf(const pf::FieldValue& value) {
    // A value that is not a text counts as no context; as the old value, it makes
    // notifyChangeInContext() report every new key as an insert.
    if (const auto* text = std::get_if<std::string>(&value)) {
        return ov::json(*text);
    }
    return std::nullopt;
}

}  // namespace

OVChatMessageViewController::OVChatMessageViewController() = default;

OVChatMessageViewController::OVChatMessageViewController(std::optional<std::string> nibName,
                                                         std::shared_ptr<pf::Bundle> bundle)
    : OVBotController(std::move(nibName), std::move(bundle)) {}

OVChatMessageViewController::~OVChatMessageViewController() {
    // Ends the three registrations of viewDidLoad(). The two store tokens are null when the view
    // never loaded or the conversation has no store, hence the checks.
    m_customControllerToken.invalidate();
    if (notificationToken) {
        notificationToken->invalidate();
    }
    if (conversationToken) {
        conversationToken->invalidate();
    }
}

std::shared_ptr<OVChatMessageViewController> OVChatMessageViewController::sharedScreen() {
    return std::static_pointer_cast<OVChatMessageViewController>(shared_from_this());
}

std::shared_ptr<OVChatMessageViewController> OVChatMessageViewController::controller(
    std::shared_ptr<OVChatConversation> chatConversation,
    std::weak_ptr<OVChatMessageViewControllerDelegate> delegate) {
    ov::registerChatMessageScene();
    auto screen = std::dynamic_pointer_cast<OVChatMessageViewController>(nk::controller(
        ov::kChatMessageStoryboardName, std::string(ov::kChatMessageSceneId), ov::MerrowBundle()));
    if (!screen) {
        pf::fatal("The scene \"NKChatMessageViewController\" is not an OVChatMessageViewController");
    }
    // Both are set before the host gets the screen and can show it: viewDidLoad() is fatal without
    // a conversation and calls the delegate.
    screen->delegate = std::move(delegate);
    screen->conversation = std::move(chatConversation);
    return screen;
}

std::shared_ptr<OVChatMessageViewController> OVChatMessageViewController::controller(
    const std::string& chatConversationId, std::weak_ptr<OVChatMessageViewControllerDelegate> delegate) {
    // OVManager::getChatConversation() says on one line why a store that cannot be opened gives none.
    auto stored = OVManager::shared()->getChatConversation(chatConversationId);
    if (!stored) {
        return nullptr;
    }
    return controller(std::move(stored), std::move(delegate));
}

void OVChatMessageViewController::viewDidLoad() {
    OVBotController::viewDidLoad();
    if (!conversation) {
        pf::fatal("OVChatMessageViewController: the screen has no conversation");
    }
    if (!visualEffect) {
        pf::fatal("OVChatMessageViewController: the outlet visualEffect must be connected");
    }
    if (pf::PlatformInfo::current().osMajor >= 11) {
        navigationItem()->largeTitleDisplayMode = pf::UILargeTitleDisplayMode::never;
    }
    // The list is filled before the observation starts, which is why messagesDidChange() can
    // ignore the Initial call.
    messages = conversation->messages();
    refreshData();
    bubbleController->scrollLast(OVScrollTypeAnimation::aboveKeyboard, false);

    // The screen owns the tokens, and its destructor ends the observations. A callback holding the
    // screen strongly could keep that destructor from ever running.
    std::weak_ptr<OVChatMessageViewController> weak = sharedScreen();
    if (auto* store = conversation->store()) {
        if (messages) {
            notificationToken =
                store->observe(messages->untyped(), [weak](const pf::CollectionChange& change) {
                    if (auto self = weak.lock()) {
                        self->messagesDidChange(change);
                    }
                });
        }
        conversationToken = store->observe(*conversation, [weak](const pf::ObjectChange& change) {
            if (auto self = weak.lock()) {
                self->conversationDidChange(change);
            }
        });
    }
    setTitle(conversation->conversationDescription());
    visualEffect->setEffect(pf::UIBlurEffect{NKUIDefaultAppearanceManager::shared()->darkTheme()
                                                 ? pf::UIBlurEffect::Style::dark
                                                 : pf::UIBlurEffect::Style::extraLight});
    if (auto host = delegate.lock()) {
        host->chatMessageViewControllerDidLoad(sharedScreen());
    }
    m_customControllerToken = pf::NotificationCenter::defaultCenter()->addObserver(
        weak, ov::NoticationShowCustomController, [weak](const pf::Notification& notification) {
            if (auto self = weak.lock(); self && self->isOwnInputPost(notification)) {
                self->showCustomController(notification);
            }
        });
}

void OVChatMessageViewController::viewDidAppear(bool animated) {
    OVBotController::viewDidAppear(animated);
    // The view also appears again when a screen above it closes. The scroll and the input here
    // belong to the first time; later, messagesDidChange() sees to both.
    if (!isFirstLoad) {
        return;
    }
    isFirstLoad = false;
    scrollToLastRow(true, ov::scrollDelay);
    showInput(true, ov::inputDelay);
}

// Builds the entries of the whole list and remembers them for the next change. Given a change and
// a usable m_displayed, it reuses the untouched entries, which keep any displayed form already
// made for their rows; otherwise each entry is new. Reuse relies on m_displayed being the list as
// it was just before this change.
std::vector<std::shared_ptr<OVMessage>> OVChatMessageViewController::displayedMessages(
    const pf::CollectionChange* change) {
    std::vector<std::shared_ptr<OVMessage>> shown;
    if (!messages) {
        m_displayed.clear();
        return shown;
    }
    const std::size_t count = messages->count();
    shown.reserve(count);
    const std::weak_ptr<OVChatMessageViewController> weakScreen = sharedScreen();
    // The bot's avatar is part of every displayed bot message: a new one makes them anew.
    const std::string avatarUrl = conversation ? conversation->avatarUrl() : std::string();
    if (change != nullptr && !m_displayed.empty() && avatarUrl == m_displayedAvatarUrl) {
        // The old messages without the deletions, in order, are the new ones without the
        // insertions; the ones the change left alone keep their displayed form.
        std::vector<std::shared_ptr<OVMessage>> kept;
        kept.reserve(m_displayed.size());
        // Each index list is walked once beside the rows, so its positions must ascend. Deletions
        // count in the old list, insertions and modifications in the new one. Old rows A B C with
        // deletion 1 and insertion 2 keep A C; the new rows are then A, C and a fresh entry.
        auto deletion = change->deletions.begin();
        for (std::size_t i = 0; i < m_displayed.size(); ++i) {
            if (deletion != change->deletions.end() && *deletion == i) {
                ++deletion;
            } else {
                kept.push_back(m_displayed[i]);
            }
        }
        auto insertion = change->insertions.begin();
        auto modification = change->modifications.begin();
        std::size_t next = 0;
        for (std::size_t i = 0; i < count; ++i) {
            std::shared_ptr<OVMessage> reused;
            if (insertion != change->insertions.end() && *insertion == i) {
                ++insertion;
            } else if (next < kept.size()) {
                reused = kept[next++];
            }
            // The old entry was already taken from `kept` and is dropped only now, so the rows
            // after a modified one still line up with their own entries.
            if (modification != change->modifications.end() && *modification == i) {
                ++modification;
                reused.reset();
            }
            auto message = messages->at(i);
            // Should the positions not match the list after all, the ids differ and the row gets a
            // new entry instead of another message's.
            if (reused && reused->messageId() == message->id()) {
                shown.push_back(std::move(reused));
            } else {
                shown.push_back(chatScreenDeferredMessage(*message, weakScreen));
            }
        }
    } else if (pf::Store* store = conversation ? conversation->store() : nullptr) {
        // The dates of every message in one read, leaving the messages themselves unread.
        const std::vector<pf::FieldValue> dates =
            store->fieldValues(messages->untyped(), OVChatMessage::kSendingDate);
        const std::weak_ptr<pf::Store> weakStore = store->weak_from_this();
        for (std::size_t i = 0; i < count; ++i) {
            // Relies on one value per message, in list order. A value that is not a number becomes
            // 0, so its row still gets an entry.
            const auto* date = std::get_if<double>(&dates[i]);
            shown.push_back(std::make_shared<DeferredMessage>(
                messages->at(i)->id(), pf::Date(date ? *date : 0), weakStore, weakScreen));
        }
    } else {
        for (const auto& message : *messages) {
            shown.push_back(chatScreenDeferredMessage(*message, weakScreen));
        }
    }
    m_displayed = shown;
    m_displayedAvatarUrl = avatarUrl;
    return shown;
}

// The short way for a change that only adds messages at the end or modifies some in place: it
// edits the bubble list's own vector. For any other change it returns false with nothing altered,
// and messagesDidChange() rebuilds through displayedMessages().
bool OVChatMessageViewController::displayAppendedMessages(
    const pf::CollectionChange& change, std::vector<OVBubbleViewController::MessageReplacement>& replaced,
    std::vector<std::shared_ptr<OVMessage>>& added) {
    auto& shown = bubbleController->chatContent;
    const std::size_t before = m_displayed.size();
    // An empty m_displayed is refused, so the first message of an empty conversation takes the
    // full way. So is a new avatar, which has to reach the bot rows already shown, and so are
    // sizes that do not add up: 5 rows and 2 insertions must make 7 messages.
    if (!messages || m_displayed.empty() || !change.deletions.empty() || shown.size() != before ||
        (conversation ? conversation->avatarUrl() : std::string()) != m_displayedAvatarUrl ||
        messages->count() != before + change.insertions.size()) {
        return false;
    }
    for (std::size_t k = 0; k < change.insertions.size(); ++k) {
        // With 5 rows the insertions must be 5, 6 and so on; one at 3 would shift the rows behind
        // it.
        if (change.insertions[k] != before + k) {
            return false;
        }
    }
    const std::weak_ptr<OVChatMessageViewController> weakScreen = sharedScreen();
    for (std::size_t index : change.modifications) {
        // The row must still hold the very entry this screen put there, because `replaced` names
        // it by that pointer. This check ends before the first write below, so returning false
        // leaves both lists as they were.
        if (index >= before || shown[index] != m_displayed[index]) {
            return false;
        }
    }
    // Without deletions, and with additions only at the end, an index means the same row in the
    // stored list, m_displayed and `shown`. The last two get the same new object, as the pointer
    // check of the next call demands.
    for (std::size_t index : change.modifications) {
        std::shared_ptr<OVMessage> fresh = chatScreenDeferredMessage(*messages->at(index), weakScreen);
        replaced.emplace_back(m_displayed[index], fresh);
        m_displayed[index] = fresh;
        shown[index] = std::move(fresh);
    }
    for (std::size_t index : change.insertions) {
        std::shared_ptr<OVMessage> fresh = chatScreenDeferredMessage(*messages->at(index), weakScreen);
        m_displayed.push_back(fresh);
        shown.push_back(fresh);
        added.push_back(std::move(fresh));
    }
    return true;
}

// Brings one change of the stored list to the screen. The order matters: the content is changed
// first, then willShowChange() hears which rows were replaced or added, and only then is
// updateUI() called.
void OVChatMessageViewController::messagesDidChange(const pf::CollectionChange& change) {
    switch (change.kind) {
        case pf::CollectionChange::Kind::Initial:
            return;
        case pf::CollectionChange::Kind::Error:
            // The store ends the observation after an error: the screen keeps what it shows.
            pf::trace("The message list observation failed; the screen shows no new messages" +
                          (change.error ? ": " + change.error->localizedDescription : std::string()),
                      pf::LogLevel::Error);
            return;
        case pf::CollectionChange::Kind::Update:
            break;
    }
    const OVCellAnimation animation =
        animationFor(change.insertions.size(), change.deletions.size(), change.modifications.size());
    std::vector<OVBubbleViewController::MessageReplacement> replaced;
    std::vector<std::shared_ptr<OVMessage>> added;
    const bool appended = displayAppendedMessages(change, replaced, added);
    if (!appended) {
        bubbleController->chatContent = displayedMessages(&change);
    }
    pf::trace(timeOfDay(pf::Date::now()));
    lastUpdate = !change.modifications.empty();
    if (appended) {
        bubbleController->willShowChange(std::move(replaced), std::move(added));
    }
    bubbleController->updateUI(animation);
    // The input follows after a delay, so the host is told of the change while the earlier input
    // may still be on screen.
    showInput(true, ov::inputDelay);
    if (auto host = delegate.lock()) {
        host->chatMessageViewControllerMessagesDidChange(sharedScreen(),
                                                         messages ? messages->last() : nullptr, conversation);
    }
    scrollToLastRow(true, ov::scrollDelay);
}

void OVChatMessageViewController::conversationDidChange(const pf::ObjectChange& change) {
    switch (change.kind) {
        case pf::ObjectChange::Kind::Error:
            pf::trace(
                change.error ? change.error->localizedDescription : "The conversation observation failed",
                pf::LogLevel::Error);
            return;
        case pf::ObjectChange::Kind::Deleted:
            leaveNavigationStack();
            return;
        case pf::ObjectChange::Kind::Change:
            break;
    }
    for (const auto& property : change.properties) {
        if (property.name == "botContext") {
            notifyChangeInContext(contextOf(property.oldValue), contextOf(property.newValue));
        }
    }
}

void OVChatMessageViewController::leaveNavigationStack() {
    auto navigation = navigationController();
    if (!navigation) {
        return;
    }
    // This screen leaves, whichever screen is on top of the stack now; the screens above it
    // stay. A screen alone on its stack stays, as a screen without navigation does.
    auto stack = navigation->viewControllers();
    // Holds the screen through its removal, since the stack may be its last other owner while this
    // method still runs.
    const auto self = shared_from_this();
    const auto at = std::find(stack.begin(), stack.end(), self);
    if (at == stack.end() || stack.size() < 2) {
        return;
    }
    if (at + 1 == stack.end()) {
        navigation->popViewController(true);
        return;
    }
    // Cuts the screen out from below the top without animation: a stack of list, chat and picture
    // becomes list and picture, with the picture still on top.
    stack.erase(at);
    navigation->setViewControllers(std::move(stack), false);
}

// Sorts the keys of the new context for the host. A key is an update only when its old and new
// values are both objects and differ; two equal objects go nowhere. A key without an old value, or
// with a plain value on either side, goes to the inserts, so a number that changes from 1 to 2 is
// found there.
void OVChatMessageViewController::notifyChangeInContext(const std::optional<pf::Object>& oldContext,
                                                        const std::optional<pf::Object>& newContext) {
    pf::Object inserts;
    pf::Object updates;
    if (newContext) {
        for (const auto& [key, value] : *newContext) {
            const pf::Value* previous = nullptr;
            if (oldContext) {
                if (auto found = oldContext->find(key); found != oldContext->end()) {
                    previous = &found->second;
                }
            }
            if (previous == nullptr || !previous->isObject() || !value.isObject()) {
                inserts[key] = value;
            } else if (!(*previous == value)) {
                updates[key] = value;
            }
        }
    }
    // Keys that have disappeared are in neither group, so a change that only removes keys ends
    // here without a call to the host.
    if (inserts.empty() && updates.empty()) {
        return;
    }
    if (auto host = delegate.lock()) {
        host->chatMessageViewControllerContextDidChange(
            sharedScreen(), OVContextObject::fromJSON(newContext.value_or(pf::Object{})),
            OVContextObject::fromJSON(inserts), OVContextObject::fromJSON(updates));
    }
}

void OVChatMessageViewController::refreshData() {
    bubbleController->chatContent = displayedMessages();
    bubbleController->updateUI(OVCellAnimation::none);
}

void OVChatMessageViewController::showInput(bool animated, double delay) {
    // The pending task keeps the screen alive until the delay is over. The input is chosen only
    // then, from the last message of that moment, so several pending calls agree on it.
    auto self = sharedScreen();
    nk::dispatchMainAfter(delay, [self, animated] { self->showInput(animated); });
}

std::shared_ptr<OVInputType> OVChatMessageViewController::getInputType(const OVChatMessage& message) {
    return message.messageInputType().inputType();
}

// The last message alone decides. Without one, or while it is in any state but sent, the input is
// taken away; a sent one brings its own input type and has its background and foreground
// animations played.
void OVChatMessageViewController::showInput(bool animated) {
    auto last = messages ? messages->last() : nullptr;
    if (!last) {
        setInput(nullptr, false);
        return;
    }
    if (last->messageStatus() != ChatMessageState::sent) {
        setInput(nullptr, animated);
        return;
    }
    setInput(getInputType(*last), animated);
    bubbleController->playBackgroundAnimation(last->backgroundAnimationType());
    bubbleController->playForegroundAnimation(last->foregroundAnimationType(), last->id());
}

void OVChatMessageViewController::userDidInput(const OVMessageContent& input,
                                               const std::vector<OVContextObject>& contextObjects,
                                               const std::shared_ptr<OVMessageSendingOption>& sendingOption) {
    auto written = addMessage(input, contextObjects, sendingOption);
    if (!written.ok()) {
        // Nothing was saved: the host is not told, and the question's input is offered again
        // while the conversation still exists.
        pf::trace("The answer could not be saved: " + written.error().localizedDescription,
                  pf::LogLevel::Error);
        if (!conversation->isInvalidated()) {
            showInput(true);
        }
        return;
    }
    // The context is read back after the write, so the host sees what updateContextWith() made of
    // the answer's context objects.
    if (auto host = delegate.lock()) {
        host->chatMessageViewControllerUserDidAnswer(
            sharedScreen(), input, OVContextObject::fromJSON(conversation->botContextValue()));
    }
}

pf::Result<void> OVChatMessageViewController::addMessage(
    const OVMessageContent& input, const std::vector<OVContextObject>& contextObjects,
    const std::shared_ptr<OVMessageSendingOption>& sendingOption) {
    // Checked before the conversation is asked for its store, so an answer to a deleted
    // conversation comes back as an error and writes nothing.
    if (conversation && conversation->isInvalidated()) {
        return pf::Error{"OVChatMessageViewController", 1, "the conversation has been deleted"};
    }
    auto* store = conversation ? conversation->store() : nullptr;
    if (store == nullptr) {
        // Without a store nothing is written, yet the result is a success, so userDidInput() still
        // tells the host of the answer.
        return {};
    }
    auto target = conversation;
    return store->write([&] {
        auto message = std::make_shared<OVChatMessage>();
        // On failure the closure returns before the append, so a content that cannot be stored
        // leaves no half-made message in the conversation.
        if (auto saved = message->trySetContent(input); !saved) {
            store->failWrite(saved.error());
            return;
        }
        message->setUpdatedAt(pf::Date::now());
        message->setSendingDate(pf::Date::now());
        if (sendingOption) {
            // Applied after the default dates, so nothing the option sets on the message is
            // overwritten.
            ov::setupMessage(*sendingOption, *message);
        }
        target->messages().append(message);
        target->setUpdatedAt(pf::Date::now());
        target->updateContextWith(contextObjects);
    });
}

bool OVChatMessageViewController::isMe(const OVChatMessage& message) {
    return !message.isFromServer();
}

std::optional<OVImage> OVChatMessageViewController::imageProfile(const OVChatMessage& message) {
    // Only messages from the server get a picture, and only when the conversation's avatar address
    // can be read and is http or https.
    if (isMe(message) || !conversation) {
        return std::nullopt;
    }
    auto url = ov::pictureAddress(conversation->avatarUrl());
    if (!url || !url->isHttpOrHttps()) {
        return std::nullopt;
    }
    return OVImage::urlBased(*url);
}

std::shared_ptr<OVMessage> OVChatMessageViewController::toNKMessage(const OVChatMessage& message) {
    auto sender = std::make_shared<OVChatUser>(message.isFromServer() ? kServerSenderId : kLocalSenderId, "",
                                               isMe(message), imageProfile(message));
    // The message is copied because the content is read later, when the list first asks for it,
    // and the caller's reference may be gone by then.
    return std::make_shared<StoredContentMessage>(std::make_shared<OVChatMessage>(message),
                                                  std::move(sender));
}

// Opens an input made by the host under the name the notification carries. If the name is not a
// text, or no host or no input is found, a warning is written and the screen stays as it is.
void OVChatMessageViewController::showCustomController(const pf::Notification& notification) {
    auto name = pf::asString(notification.object);
    if (!name) {
        pf::trace("No controllerName found", pf::LogLevel::Warning);
        return;
    }
    auto host = delegate.lock();
    auto custom = host ? host->chatMessageViewControllerCustomInput(sharedScreen(), *name) : nullptr;
    if (!custom) {
        pf::trace("No customcontroller found for " + pf::excerpt(*name), pf::LogLevel::Warning);
        return;
    }
    std::weak_ptr<OVChatMessageViewController> weak = sharedScreen();
    // The question is noted when the input opens, not when the answer arrives, because the
    // conversation may have moved on in between.
    custom->setSendClosure([weak, question = currentQuestion()](
                               const OVMessageContent& content, const std::vector<OVContextObject>& context,
                               const std::shared_ptr<OVMessageSendingOption>& option) {
        auto self = weak.lock();
        // The host input answers the question whose input asked for it, once.
        if (!self || !self->acceptAnswer(question)) {
            return;
        }
        auto presented = self->presentedViewController();
        if (!presented || presented->isBeingDismissed()) {
            // Nothing is left to close (the host closed its screen already, or it is closing).
            self->userDidInput(content, context, option);
            self->currentCustomInput = nullptr;
            return;
        }
        // The answer is saved when the dismissal completes, which can be after this closure has
        // returned, so content, context and option are captured as copies.
        self->dismissPresented([weak, content, context, option] {
            if (auto screen = weak.lock()) {
                screen->userDidInput(content, context, option);
                screen->currentCustomInput = nullptr;
            }
        });
    });
    // Keeps the input alive while its controller is on screen; the send closure lets it go after
    // the answer.
    currentCustomInput = custom;
    present(custom->associatedController(), true);
}

void OVChatMessageViewController::dismissPresented(std::function<void()> completion) {
    // The presentation belongs to the outermost parent (the navigation controller when there
    // is one), so the dismissal is asked of the presented screen itself. With nothing
    // presented the completion runs at once: the screen never dismisses itself here.
    if (auto presented = presentedViewController()) {
        presented->dismiss(true, std::move(completion));
        return;
    }
    // Calling an empty std::function throws, so a dismissal without a completion has to be caught
    // here.
    if (completion) {
        completion();
    }
}

void OVChatMessageViewController::restartBot() {
    // The outcome is only written to the console, as "nil" or as the error inside "Optional(...)";
    // nothing on the screen waits for it.
    OVManager::shared()->restartChatConversation(
        conversation->id(), std::nullopt, false, {}, false, [](std::optional<pf::Error> error) {
            pf::trace(error ? "Optional(" + error->localizedDescription + ")" : std::string("nil"));
        });
}

void OVChatMessageViewController::endBot() {
    // Hands the host the bot context as it stands now. The screen does not close itself, and
    // without a delegate nothing happens.
    if (auto host = delegate.lock()) {
        host->chatMessageViewControllerBotDidEnd(sharedScreen(),
                                                 OVContextObject::fromJSON(conversation->botContextValue()));
    }
}

void OVChatMessageViewController::showInputKeyboardOption() {
    // The groups are built afresh from the test manager at each call, and the id chosen in the
    // list goes to startTest().
    NFBChoiceController::Groups groups;
    for (const auto& group : OVTestInputManager::share()->groupModel) {
        groups.push_back(group->toSimpleGroup());
    }
    std::weak_ptr<OVChatMessageViewController> weak = sharedScreen();
    auto list = NFBChoiceController::simpleChoiceController(
        std::string("Test"), std::move(groups), std::nullopt, false, false, pf::UITableViewStyle::grouped,
        [weak](std::optional<std::string> id) {
            if (auto self = weak.lock()) {
                self->startTest(id);
            }
        });
    nk::presentController(*this, std::make_shared<pf::UINavigationController>(list));
}

void OVChatMessageViewController::startTest(const std::optional<std::string>& id) {
    // The old input goes first, then the list closes, and only then is the test input set. An id
    // without an entry, or an entry without an input type, therefore leaves the screen without an
    // input until showInput() runs again.
    setInput(nullptr, true);
    auto self = sharedScreen();
    dismissPresented([self, id] {
        auto entry = OVTestInputManager::share()->testObject(id);
        if (entry && entry->inputType) {
            self->setInput(entry->inputType, true);
        }
    });
}
