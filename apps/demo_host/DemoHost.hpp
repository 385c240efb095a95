// The demo host: the framework's real screens, set up as an application does, around one
// phone-sized window (375 × 667 points) whose root is the demo launcher in a navigation
// controller.
//
// start() makes the world: a sandbox home (kept between runs, with the stored conversations
// and downloaded bots; a home that another program uses, that cannot be written, or that is
// not the user's own (HomeFolder.hpp) fails the start with a message that says so), the sample
// bots of the resources registered from the application's bundle, the default theme,
// ov::installScreens(), the bot server on 127.0.0.1 whose bots the store lists and downloads,
// and a photo library holding the sample pictures. The host is the delegate of the entry point
// (it logs the context changes, supplies the options of dynamic questions and runs the sample
// asynchronous task) and of every conversation screen it shows (it logs their reports and
// supplies its host-controller input screen).
//
// Input arrives as a person gives it, through the window's event entry: touches at window
// points, the wheel, typed text and keys. The window has a physical keyboard, as a tablet with
// a hardware keyboard: no system keys show, and the first responder's input view and
// accessory show at the bottom as the keyboard's panel, drawn and touched with the rest.
//
// Time is the main loop's: real (the window mode drives it) or virtual, moved by advance()
// in steps of kStep, each step waiting for the bot server's answers first, and time moving on
// only once the framework's work on other threads is in, so that a run is the same every
// time. The virtual clock starts at a fixed date on a new home, and on a kept home at the
// newest date it holds. One host at a time; main thread.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "Merrow/chatscreen/OVChatMessageViewControllerDelegate.hpp"
#include "Merrow/sdkapi/OVManagerDelegate.hpp"
#include "apps/demo_host/BotServer.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/render/DrawingContext.hpp"
#include "platform/runtime/Result.hpp"
#include "platform/ui/core/UIWindow.hpp"

class OVChatMessageViewController;

namespace demo_host {

class LocalTransport;

class DemoHost : public OVManagerDelegate,
                 public OVChatMessageViewControllerDelegate,
                 public std::enable_shared_from_this<DemoHost> {
public:
    static constexpr pf::CGFloat kWidth = 375;
    static constexpr pf::CGFloat kHeight = 667;
    // One step of the stepped clock.
    static constexpr double kStep = 1.0 / 30.0;

    struct Settings {
        std::filesystem::path home;
        // Virtual time (stepped by advance()), else real time.
        bool virtualClock = true;
        // Pixels per point of the screen.
        double scale = 2;
        // The framework's logs at the verbose level.
        bool logs = false;
    };

    // The host's own reports (delegate calls, bot server) go to `log`.
    explicit DemoHost(std::ostream& log);
    ~DemoHost() override;

    pf::Result<void> start(const Settings& settings);
    // Ends the world start() made: the windows, the bot server and every singleton.
    void stop();

    const std::shared_ptr<pf::UIWindow>& window() const { return m_window; }
    const BotServer& botServer() const { return *m_botServer; }

    // Virtual time: lets `seconds` run in steps of kStep (see above).
    void advance(double seconds);
    // After work ran: lays the window out.
    void settle();

    // ---- input, in window points ----
    void touch(pf::UITouch::Phase phase, pf::Point point);
    bool wheel(pf::Point point, pf::Point delta);
    bool text(const std::string& text);
    bool key(pf::UIKey key);

    // ---- what is shown ----
    // The window drawn at `scale`.
    std::optional<pf::UIImage> picture(double scale) const;
    // The window drawn at `scale` into pixels the caller keeps (a window's texture), opaque;
    // false when there is no window or the pixels cannot be drawn into.
    bool draw(const pf::PixelTarget& target, double scale) const;
    // The window's view-tree dump, with the views' accessibility identifiers.
    std::string treeDump() const;
    // The conversation screen on top of the navigation stack, if one is.
    std::shared_ptr<OVChatMessageViewController> conversationScreen() const;
    // No request to the bot server is under way.
    bool networkIdle() const;

    // ---- the entry point's delegate ----
    void managerFetchExternalInputOptions(const std::string& contextKey, const std::string& botUuid,
                                          OptionsCompletion completion) override;
    void managerChatConversationDidReceiveMessage(const std::string& chatConversationId) override;
    void managerChatConversationContextDidChange(const std::string& chatConversationId,
                                                 const std::vector<OVContextObject>& inserts,
                                                 const std::vector<OVContextObject>& updates,
                                                 const std::vector<OVContextObject>& botContext) override;
    void managerRunAsyncTask(const std::string& asyncTaskId, AsyncTaskCompletion completion) override;

    // ---- the conversation screens' delegate ----
    void chatMessageViewControllerDidLoad(
        const std::shared_ptr<OVChatMessageViewController>& controller) override;
    void chatMessageViewControllerMessagesDidChange(
        const std::shared_ptr<OVChatMessageViewController>& controller,
        const std::shared_ptr<OVChatMessage>& lastMessage,
        const std::shared_ptr<OVChatConversation>& conversation) override;
    void chatMessageViewControllerContextDidChange(
        const std::shared_ptr<OVChatMessageViewController>& controller,
        const std::vector<OVContextObject>& context, const std::vector<OVContextObject>& inserts,
        const std::vector<OVContextObject>& updates) override;
    std::shared_ptr<OVCustomInputType> chatMessageViewControllerCustomInput(
        const std::shared_ptr<OVChatMessageViewController>& controller,
        const std::string& controllerName) override;
    void chatMessageViewControllerBotDidEnd(const std::shared_ptr<OVChatMessageViewController>& controller,
                                            const std::vector<OVContextObject>& context) override;
    void chatMessageViewControllerUserDidAnswer(
        const std::shared_ptr<OVChatMessageViewController>& controller, const OVMessageContent& answer,
        const std::vector<OVContextObject>& context) override;

private:
    void report(const std::string& text);
    void registerBots();
    // The photo library holds the sample bot "tour"'s pictures.
    void fillPhotoLibrary();
    // Waits (in real time, briefly) for the bot server's answers under way.
    void awaitNetwork();

    std::ostream& m_log;
    Settings m_settings;
    bool m_started = false;
    std::shared_ptr<LocalTransport> m_transport;
    std::unique_ptr<BotServer> m_botServer;
    std::shared_ptr<pf::UIWindow> m_window;
};

}  // namespace demo_host
