// The conversation screen's tests: virtual time, the chat theme, an engine store in memory
// (or in a file of the sandbox), an input-object factory that makes recording stand-in inputs
// (fixed-size keyboards and drawer inputs), a bubble list that records what the screen asks of
// it, and a recording host delegate. Screens are made from the scene's nib with the recording
// bubble list and shown on a navigation stack in the key window.
#pragma once

#include <gtest/gtest.h>
#include <filesystem>
#include <functional>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Merrow/botmodel/OVBotServerSettings.hpp"
#include "Merrow/bubbles/OVBubbleViewController.hpp"
#include "Merrow/chatinputs/OVCustomInputType.hpp"
#include "Merrow/chatscreen/ChatScreenStoryboard.hpp"
#include "Merrow/chatscreen/OVChatMessageViewController.hpp"
#include "Merrow/content/OVSimpleObject.hpp"
#include "Merrow/engine/OVManager.hpp"
#include "Merrow/inputcontract/InputObjectFactory.hpp"
#include "Merrow/storemodel/OVChatInputKeyboard.hpp"
#include "Merrow/storemodel/WorkflowManager.hpp"
#include "Merrow/theme/MerrowBundle.hpp"
#include "Merrow/theme/OVAppearanceManager.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/RandomSource.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/store/Store.hpp"
#include "platform/store/StoreProvider.hpp"
#include "platform/testkit/SeededRandomSource.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"
#include "platform/ui/core/NSLayoutConstraint.hpp"
#include "platform/ui/core/UIApplication.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace chatscreen_test {

// The bubble animations the screen asked for, in order.
struct BubbleRecord {
    std::vector<OVCellAnimation> animations;
};

// The bubble list, recording each updateUI() call. Its scrolls show in the table (a scroll
// to the footer is a scroll-to-visible request; an animated scroll marks the list as
// scrolling for 0.3 s) and its send effects in the view tree and the animation recorder.
class RecordingBubbleList : public OVBubbleViewController {
public:
    std::shared_ptr<BubbleRecord> record = std::make_shared<BubbleRecord>();

    void updateUI(OVCellAnimation animation) override {
        record->animations.push_back(animation);
        OVBubbleViewController::updateUI(animation);
    }
    // Scrolls to the footer view (above the input) asked of the table so far.
    std::size_t footerScrolls() const { return tableView->scrollRectToVisibleRequests().size(); }
};

// A fixed-size keyboard that shows a 120-point screen in the slot and answers on request.
class FakeKeyboard : public OVInputKeyboardType, public OVInputType {
public:
    std::string name;
    int shows = 0;
    int hides = 0;
    std::shared_ptr<pf::UIViewController> screen = std::make_shared<pf::UIViewController>();
    OVInputSendClosure didSend;

    explicit FakeKeyboard(std::string name = "keyboard") : name(std::move(name)) {}

    const std::optional<OVInputSendClosure>& sendClosure() const override { return m_closure; }
    void setSendClosure(OVInputSendClosure closure) override { m_closure = std::move(closure); }
    OVInputLayoutMode layoutMode() const override { return OVInputLayoutMode::fixeSizeKeyboard; }

    void show(const std::shared_ptr<pf::UIViewController>& presenting, OVInputSendClosure closure) override {
        ++shows;
        didSend = std::move(closure);
        auto view = screen->view();
        view->addConstraint(view->heightAnchor().constraint(120));
        requiredInputView("FakeKeyboard::show").addControllerAndAnimation(presenting, screen);
    }
    void hide() override {
        ++hides;
        requiredInputView("FakeKeyboard::hide").removeSubviewWithAnimation();
        screen->willMove(nullptr);
        screen->removeFromParent();
    }
    void answer(const OVMessageContent& content, const std::vector<OVContextObject>& context = {},
                std::shared_ptr<OVMessageSendingOption> option = nullptr) {
        ASSERT_TRUE(didSend) << "the keyboard was not shown";
        didSend(content, context, option);
    }

private:
    std::optional<OVInputSendClosure> m_closure;
};

// A drawer input: a screen that sizes the drawer and answers through its send closure.
class FakeDrawerInput : public pf::UIViewController, public OVInputType, public OVDrawerContentDelegate {
public:
    std::string name;
    explicit FakeDrawerInput(std::string name = "drawer") : name(std::move(name)) {}

    const std::optional<OVInputSendClosure>& sendClosure() const override { return m_closure; }
    void setSendClosure(OVInputSendClosure closure) override { m_closure = std::move(closure); }
    OVInputLayoutMode layoutMode() const override { return OVInputLayoutMode::multipleSizeDrawer; }

    pf::CGFloat collapsedDrawerHeight(pf::CGFloat) override { return 60; }
    pf::CGFloat partialRevealDrawerHeight(pf::CGFloat) override { return 220; }
    std::vector<OVDrawerPosition> supportedDrawerPositions() override {
        return {OVDrawerPosition::collapsed, OVDrawerPosition::partiallyRevealed, OVDrawerPosition::open,
                OVDrawerPosition::closed};
    }
    void drawerPositionDidChange(OVDrawerContainerController&, pf::CGFloat) override {}
    void drawerDisplayModeDidChange(OVDrawerContainerController&) override {}

    void answer(const OVMessageContent& content, const std::vector<OVContextObject>& context = {}) {
        ASSERT_TRUE(m_closure) << "the drawer input has no send closure";
        (*m_closure)(content, context, nullptr);
    }

private:
    std::optional<OVInputSendClosure> m_closure;
};

// A host input whose screen is a plain controller.
class FakeCustomInput : public OVCustomInputType {
public:
    std::shared_ptr<pf::UIViewController> screen = std::make_shared<pf::UIViewController>();
    std::shared_ptr<pf::UIViewController> associatedController() override { return screen; }
    void answer(const OVMessageContent& content, const std::vector<OVContextObject>& context = {}) {
        ASSERT_TRUE(sendClosure()) << "the host input has no send closure";
        (*sendClosure())(content, context, nullptr);
    }
};

// Makes fake inputs and remembers them in order, by the factory method's name.
class FakeInputFactory : public InputObjectFactory {
public:
    std::vector<std::pair<std::string, std::shared_ptr<OVInputType>>> made;

    template <class T>
    std::shared_ptr<T> lastAs() const {
        return made.empty() ? nullptr : std::dynamic_pointer_cast<T>(made.back().second);
    }

    std::shared_ptr<OVInputType> booleanInputKeyboard(std::shared_ptr<OVSimpleObject>,
                                                      std::shared_ptr<OVSimpleObject>) override {
        return keyboard("boolean");
    }
    std::shared_ptr<OVInputType> textInputKeyboard(OVTextFieldType, OVTextFieldModeChoice,
                                                   std::optional<std::string> placeholder) override {
        return keyboard("text:" + placeholder.value_or("none"));
    }
    std::shared_ptr<OVInputType> basicInputPickerController(Items content, bool,
                                                            OVBasicInputLayoutMode) override {
        return drawer("picker:" + std::to_string(content.size()));
    }
    std::shared_ptr<OVInputType> customTagPickerViewController(Items, bool,
                                                               std::optional<std::string>) override {
        return drawer("tags");
    }
    std::shared_ptr<OVInputType> photoInputKeyboard(double, std::optional<std::string>) override {
        return keyboard("photo");
    }
    std::shared_ptr<OVInputType> dateInputKeyboard(OVDateInputMode, pf::Date, std::optional<pf::Date>,
                                                   std::optional<pf::Date>) override {
        return keyboard("date");
    }
    std::shared_ptr<OVInputType> durationInputKeyboard(double, std::int64_t, bool) override {
        return keyboard("duration");
    }
    std::shared_ptr<OVInputType> distanceInputKeyboard(ov::DistanceMode, double) override {
        return keyboard("distance");
    }
    std::shared_ptr<OVInputType> customNumberInputKeyboard(std::int64_t, std::int64_t, std::int64_t,
                                                           std::int64_t, std::string,
                                                           std::optional<std::string>) override {
        return keyboard("number");
    }
    std::shared_ptr<OVInputType> customControllerInputKeyboard(std::string, std::string,
                                                               std::optional<std::string>) override {
        return keyboard("custom");
    }
    std::shared_ptr<OVInputType> invisibleCustomControllerInput(std::string, double) override {
        return keyboard("invisible");
    }

private:
    std::shared_ptr<OVInputType> keyboard(std::string name) {
        auto input = std::make_shared<FakeKeyboard>(name);
        made.emplace_back(name, input);
        return input;
    }
    std::shared_ptr<OVInputType> drawer(std::string name) {
        auto input = std::make_shared<FakeDrawerInput>(name);
        made.emplace_back(name, input);
        return input;
    }
};

// The host's side: every report, in order, as a line, with the last arguments kept.
class RecordingHost : public OVChatMessageViewControllerDelegate {
public:
    std::vector<std::string> calls;
    std::shared_ptr<OVChatMessage> lastMessage;
    std::vector<OVContextObject> context, inserts, updates;
    std::optional<OVMessageContent> answer;
    std::shared_ptr<OVCustomInputType> customInput;
    std::vector<std::string> customNames;

    void chatMessageViewControllerDidLoad(const std::shared_ptr<OVChatMessageViewController>&) override {
        calls.push_back("didLoad");
    }
    void chatMessageViewControllerMessagesDidChange(const std::shared_ptr<OVChatMessageViewController>&,
                                                    const std::shared_ptr<OVChatMessage>& message,
                                                    const std::shared_ptr<OVChatConversation>&) override {
        calls.push_back("messagesDidChange");
        lastMessage = message;
    }
    void chatMessageViewControllerContextDidChange(const std::shared_ptr<OVChatMessageViewController>&,
                                                   const std::vector<OVContextObject>& all,
                                                   const std::vector<OVContextObject>& inserted,
                                                   const std::vector<OVContextObject>& updated) override {
        calls.push_back("contextDidChange");
        context = all;
        inserts = inserted;
        updates = updated;
    }
    std::shared_ptr<OVCustomInputType> chatMessageViewControllerCustomInput(
        const std::shared_ptr<OVChatMessageViewController>&, const std::string& name) override {
        calls.push_back("customInput");
        customNames.push_back(name);
        return customInput;
    }
    void chatMessageViewControllerBotDidEnd(const std::shared_ptr<OVChatMessageViewController>&,
                                            const std::vector<OVContextObject>& all) override {
        calls.push_back("botDidEnd");
        context = all;
    }
    void chatMessageViewControllerUserDidAnswer(const std::shared_ptr<OVChatMessageViewController>&,
                                                const OVMessageContent& content,
                                                const std::vector<OVContextObject>& all) override {
        calls.push_back("userDidAnswer");
        answer = content;
        context = all;
    }
};

// Keys of a list of context entries, sorted.
inline std::vector<std::string> keysOf(const std::vector<OVContextObject>& entries) {
    std::vector<std::string> keys;
    for (const auto& entry : entries) {
        keys.push_back(entry.key());
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The conversation screen with the recording bubble list.
class TestChatScreen : public OVChatMessageViewController {
public:
    using OVChatMessageViewController::OVChatMessageViewController;
    std::shared_ptr<BubbleRecord> bubbles;
    RecordingBubbleList& list() const { return static_cast<RecordingBubbleList&>(*bubbleController); }

protected:
    std::shared_ptr<OVBubbleViewController> makeBubbleController() override {
        auto list = std::make_shared<RecordingBubbleList>();
        list->delegate = std::static_pointer_cast<OVBubbleViewControllerDelegate>(
            std::static_pointer_cast<OVChatMessageViewController>(shared_from_this()));
        bubbles = list->record;
        return list;
    }
};

class ChatScreenTest : public pf::test::VirtualClockTest {
protected:
    // The framework's default theme (bubble options, input images and all).
    std::shared_ptr<OVAppearance> theme = installDefaultTheme();

    static std::shared_ptr<OVAppearance> installDefaultTheme() {
        auto appearance = OVAppearance::defaultAppearance(pf::UIColor{0.2, 0.4, 0.6, 1}, std::nullopt);
        OVAppearanceManager::shared()->appearance = appearance;
        return appearance;
    }
    std::shared_ptr<FakeInputFactory> factory = std::make_shared<FakeInputFactory>();
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
    std::shared_ptr<pf::UIWindow> window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, 375, 667});
    std::shared_ptr<pf::UINavigationController> navigation;

    // With `storeFile`, the engine's store is that file of the test's sandbox rather than
    // kept in memory.
    explicit ChatScreenTest(const std::optional<std::string>& storeFile = std::nullopt) {
        if (storeFile) {
            const auto documents = pf::Sandbox::current()->documents();
            std::filesystem::create_directories(documents);
            pf::StoreProvider::shared()->setConfiguration(pf::StoreConfiguration::file(
                (documents / *storeFile).string(), ov::workflowManagerVersion, ov::workflowManagerSchema()));
        } else {
            pf::StoreProvider::shared()->setConfiguration(pf::StoreConfiguration::inMemory(
                "chatscreen-tests", ov::workflowManagerVersion, ov::workflowManagerSchema()));
        }
        pf::RandomSource::setCurrent(std::make_shared<pf::test::SeededRandomSource>(11));
        InputObjectFactory::setShared(factory);
        pf::UIApplication::shared().setDelegateWindow(window);
        window->makeKeyAndVisible();
        ov::registerChatMessageScene();
    }

    std::shared_ptr<pf::Store> store() { return ov::WorkflowManager(); }

    // A stored conversation of the bot "welcome" with the given context.
    std::shared_ptr<OVChatConversation> storedConversation(const std::string& id = "conv-1",
                                                           const std::vector<OVContextObject>& context = {}) {
        auto record = std::make_shared<OVChatConversation>("welcome", id, context);
        EXPECT_TRUE(store()->write([&] { store()->add(record, true); }).ok());
        return store()->object<OVChatConversation>(id);
    }

    // Appends a message to the conversation in one write and returns it.
    std::shared_ptr<OVChatMessage> append(const std::shared_ptr<OVChatConversation>& conversation,
                                          const std::string& text, bool fromBot = true,
                                          const std::string& status = "sent",
                                          std::shared_ptr<OVChatInputKeyboard> keyboard = nullptr) {
        auto message = std::make_shared<OVChatMessage>();
        EXPECT_TRUE(store()
                        ->write([&] {
                            message->setContent(OVMessageContent::text(text));
                            message->setIsFromServer(fromBot);
                            message->setStatus(status);
                            if (keyboard) {
                                message->setInputKeyboard(keyboard);
                            }
                            conversation->messages().append(message);
                        })
                        .ok());
        return message;
    }

    // A bot question asking for a typed text.
    std::shared_ptr<OVChatMessage> askText(const std::shared_ptr<OVChatConversation>& conversation,
                                           const std::string& text = "Your name?",
                                           const std::string& status = "sent") {
        return append(conversation, text, true, status,
                      OVChatInputKeyboard::toChatInput(OVChatInputKeyboardType::text()));
    }

    // A screen for the conversation, its view not loaded.
    std::shared_ptr<TestChatScreen> makeScreen(const std::shared_ptr<OVChatConversation>& conversation,
                                               bool withHost = true) {
        auto screen =
            std::make_shared<TestChatScreen>(std::string(ov::kChatMessageSceneId), ov::MerrowBundle());
        if (withHost) {
            screen->delegate = host;
        }
        screen->conversation = conversation;
        return screen;
    }

    // Pushes the screen above a plain root in the key window and lets the first appearance run.
    void show(const std::shared_ptr<OVChatMessageViewController>& screen) {
        navigation = std::make_shared<pf::UINavigationController>(std::make_shared<pf::UIViewController>());
        window->setRootViewController(navigation);
        navigation->pushViewController(screen, false);
        window->layoutIfNeeded();
        settle();
    }

    // Lets the store notifications, delayed work and animations run.
    void settle(double seconds = 1) {
        clock.advance(seconds);
        window->layoutIfNeeded();
    }
};

// The conversation screen over the running engine: the sample bot "welcome" of the host's
// bundle registered with the entry point, analytics sent to a closed local port.
class EngineChatScreenTest : public ChatScreenTest {
protected:
    explicit EngineChatScreenTest(const std::optional<std::string>& storeFile = std::nullopt)
        : ChatScreenTest(storeFile) {
        pf::Bundle::setMain(
            pf::Bundle::fromDirectory("main", "com.example.host", pf::Bundle::resourcesRoot() / "bots"));
        OVBotServerSettings::shared()->setEventLogUrl("http://127.0.0.1:9");
        EXPECT_TRUE(OVManager::shared()->initialize({}, false).ok());
        EXPECT_TRUE(
            OVManager::shared()->registerBot("welcome", OVBotFetchingStrategy::offline("welcome.json")).ok());
        ov::registerConversationScreen();
    }
    ~EngineChatScreenTest() override { OVManager::shared()->stop(); }

    // A conversation screen from the entry point for a new conversation `id` of "welcome",
    // shown in a navigation controller; the entry point must not fail.
    std::shared_ptr<OVChatMessageViewController> openWelcome(const std::string& id) {
        std::shared_ptr<OVChatMessageViewController> screen;
        std::optional<pf::Error> failure;
        OVManager::shared()->controller(
            OVChatConversation("welcome", id), nullptr, host,
            [&](std::shared_ptr<OVChatMessageViewController> made, std::optional<pf::Error> error) {
                screen = std::move(made);
                failure = std::move(error);
            });
        EXPECT_FALSE(failure) << failure->localizedDescription;
        if (screen) {
            show(screen);
        }
        return screen;
    }

    // Lets virtual time run by steps of 0.5 s until `done` holds, for at most `limit` seconds.
    bool playUntil(const std::function<bool()>& done, double limit = 120) {
        for (double waited = 0; waited < limit && !done(); waited += 0.5) {
            settle(0.5);
        }
        return done();
    }
};

}  // namespace chatscreen_test
