#include "apps/demo_host/DemoHost.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Merrow/botlib/OVBotLibraryIndex.hpp"
#include "Merrow/botmodel/OVBotServerSettings.hpp"
#include "Merrow/chatscreen/OVChatMessageViewController.hpp"
#include "Merrow/demo/OVMainConversationController.hpp"
#include "Merrow/engine/OVManager.hpp"
#include "Merrow/sdk/MerrowSDK.hpp"
#include "Merrow/storemodel/OVChatConversation.hpp"
#include "Merrow/storemodel/OVChatMessage.hpp"
#include "Merrow/storemodel/WorkflowManager.hpp"
#include "apps/console_host/SampleHostAnswers.hpp"
#include "apps/demo_host/HomeFolder.hpp"
#include "apps/demo_host/HostInputScreen.hpp"
#include "apps/demo_host/LocalTransport.hpp"
#include "platform/gfx/TextMetrics.hpp"
#include "platform/media/CaptureHardware.hpp"
#include "platform/media/PhotoLibraryContents.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/render/DrawingContext.hpp"
#include "platform/render/PangoTextMetrics.hpp"
#include "platform/render/ViewRenderer.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/Clock.hpp"
#include "platform/runtime/DispatchQueue.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/runtime/Locale.hpp"
#include "platform/runtime/Logger.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/OffLoopWork.hpp"
#include "platform/runtime/RandomSource.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/runtime/TimeZone.hpp"
#include "platform/store/StoreError.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"
#include "platform/ui/core/UIApplication.hpp"
#include "platform/ui/core/UIScreen.hpp"
#include "platform/ui/core/ViewTreeDump.hpp"

namespace demo_host {

namespace {

// A fixed sequence (xorshift), so that what the screens draw at random is the same at every
// run on the stepped clock.
class FixedRandomSource : public pf::RandomSource {
public:
    std::uint32_t next32() override {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return static_cast<std::uint32_t>(m_state >> 32);
    }

private:
    std::uint64_t m_state = 0x9E3779B97F4A7C15ull;
};

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The view-tree dump with each view's accessibility identifier, which scripts tap by.
void dumpTree(const pf::UIView& view, int depth, std::string& out) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += pf::ViewTreeDump::line(view);
    if (!view.accessibilityIdentifier.empty()) {
        out += " #" + view.accessibilityIdentifier;
    }
    out += '\n';
    for (const auto& child : view.subviews()) {
        dumpTree(*child, depth + 1, out);
    }
}

// The newest date of the stored conversations and messages, in seconds since 1970 rounded
// up; 0 for an empty store.
double newestStoredDate(pf::Store& store) {
    double newest = 0;
    for (const auto& conversation : store.objects<OVChatConversation>().toVector()) {
        newest = std::max(newest, conversation->updatedAt().timeIntervalSince1970());
    }
    for (const auto& message : store.objects<OVChatMessage>().toVector()) {
        newest = std::max({newest, message->updatedAt().timeIntervalSince1970(),
                           message->sendingDate().timeIntervalSince1970()});
    }
    return std::isfinite(newest) ? std::ceil(newest) : 0;
}

std::string contextText(const std::vector<OVContextObject>& entries) {
    std::string out;
    for (const auto& entry : entries) {
        out += (out.empty() ? "" : ", ") + entry.key();
    }
    return out.empty() ? "(none)" : out;
}

}  // namespace

DemoHost::DemoHost(std::ostream& log) : m_log(log) {}

DemoHost::~DemoHost() {
    stop();
}

void DemoHost::report(const std::string& text) {
    m_log << "[host] " << text << '\n';
    m_log.flush();
}

pf::Result<void> DemoHost::start(const Settings& settings) {
    stop();
    m_settings = settings;
    pf::ServiceContext::current().reset();
    pf::MainLoop::shared().reset(settings.virtualClock ? pf::MainLoop::Clock::Virtual
                                                       : pf::MainLoop::Clock::Real);
    // Background queues run on threads in real time; on the stepped clock they run at each
    // step, on the main thread, so that a run is the same every time.
    pf::DispatchQueue::setMode(settings.virtualClock ? pf::DispatchQueue::Mode::Manual
                                                     : pf::DispatchQueue::Mode::Threads);
    if (settings.virtualClock) {
        // A run on the stepped clock is the same at every run on a new home: its dates,
        // language, time zone and random draws are fixed.
        pf::Clock::useVirtualTime();
        pf::Locale::setCurrent(pf::Locale("en_US"));
        pf::TimeZone::setCurrent(pf::TimeZone::utc());
        pf::RandomSource::setCurrent(std::make_shared<FixedRandomSource>());
    }
    if (!pf::Logger::levelFromEnvironment()) {
        pf::Logger::shared().setLevel(settings.logs ? pf::LogLevel::Verbose : pf::LogLevel::Warning);
    }

    // A home of another user's, or one that others can write in or reach through a link or a
    // folder of theirs, is refused before anything is made in it. The home is resolved once:
    // a link swapped later does not move it.
    auto claimed = claimHome(settings.home);
    if (!claimed) {
        return claimed.error();
    }
    const std::filesystem::path home = *claimed;
    std::error_code error;
    std::filesystem::create_directories(home / "Documents", error);
    std::filesystem::create_directories(home / "Library", error);
    if (error) {
        return pf::Error{"demo_host", 1,
                         "The home " + settings.home.string() + " cannot be made: " + error.message()};
    }
    pf::Sandbox::setCurrent(std::make_shared<pf::Sandbox>(home));
    // The store first: a home that another program uses, or that cannot be written, ends the
    // start with a message that says so.
    ov::workflowManagerConfiguration();
    auto store = ov::openWorkflowManager();
    if (!store.ok()) {
        return pf::Error{"demo_host", 3,
                         console_host::storeOpenProblem(settings.home, "home", "--home", store.error())};
    }
    if (settings.virtualClock) {
        // The stepped clock goes on from the newest date the home holds, so that a kept
        // home's conversations get their next messages after the ones they have.
        pf::Clock::useVirtualTime(
            std::max(pf::Clock::kDefaultVirtualEpoch, newestStoredDate(*store.value())));
    }
    pf::UIScreen::main().setBounds({0, 0, kWidth, kHeight});
    pf::UIScreen::main().setScale(settings.scale);
    pf::TextMetrics::install(std::make_shared<pf::PangoTextMetrics>());
    pf::Bundle::setMain(
        pf::Bundle::fromDirectory("main", "com.example.demo-host", pf::Bundle::resourcesRoot() / "bots"));

    // Nothing leaves the machine: the bot server is ours, on 127.0.0.1, spoken to in plain http,
    // and the sample bots' pictures and avatars are the files beside them (the store's bots'
    // beside those).
    m_transport = std::make_shared<LocalTransport>(std::vector<std::filesystem::path>{
        pf::Bundle::resourcesRoot() / "bots", std::filesystem::path(MERROW_DEMO_HOST_DIR) / "bots"});
    pf::HttpClient::shared()->setTransport(m_transport);
    m_botServer = std::make_unique<BotServer>(std::filesystem::path(MERROW_DEMO_HOST_DIR) / "bots");
    if (!m_botServer->start()) {
        return pf::Error{"demo_host", 2, "The bot server found no port on 127.0.0.1."};
    }
    // Plain http is allowed to the bot server alone, not to other local ports a bot file names.
    auto policy = pf::HttpClient::shared()->policy();
    policy.insecureLoopbackOrigins = {m_botServer->baseUrl()};
    pf::HttpClient::shared()->setPolicy(policy);
    OVBotServerSettings::shared()->setUrl(m_botServer->baseUrl());
    OVBotServerSettings::shared()->setToken("demo");
    report("bot server at " + m_botServer->baseUrl() + " with " + std::to_string(m_botServer->bots().size()) +
           " bots");

    // No camera here: the photo input shows and takes a fixed picture.
    pf::CaptureHardware::shared()->setFakeCapture(true);
    fillPhotoLibrary();
    ov::installScreens();
    // Every conversation screen the launcher opens reports to the host.
    std::weak_ptr<DemoHost> weakSelf = weak_from_this();
    OVMainConversationController::setConversationScreenView(
        [weakSelf](const std::shared_ptr<OVChatMessageViewController>& screen)
            -> std::shared_ptr<pf::UIViewController> {
            if (auto self = weakSelf.lock()) {
                screen->delegate = self;
            }
            return screen;
        });
    if (auto started = OVManager::shared()->initialize(weakSelf, settings.logs); !started) {
        return started.error();
    }
    registerBots();

    m_window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, kWidth, kHeight});
    pf::UIApplication::shared().setDelegateWindow(m_window);
    m_window->makeKeyAndVisible();
    m_window->setHasPhysicalKeyboard(true);
    m_window->setRootViewController(
        std::make_shared<pf::UINavigationController>(OVMainConversationController::controller()));
    m_started = true;
    settle();
    return pf::Result<void>::success();
}

void DemoHost::fillPhotoLibrary() {
    std::vector<pf::UIImage> photos;
    for (const std::string name : {"photo", "sea", "forest", "desert"}) {
        auto bytes = readFile(pf::Bundle::resourcesRoot() / "bots" / "tour" / (name + ".png"));
        auto image =
            bytes ? pf::UIImage::decode(*bytes) : pf::Result<pf::UIImage>(pf::Error{"demo_host", 7, ""});
        if (image.ok()) {
            photos.push_back(*image);
        }
    }
    pf::PhotoLibraryContents::shared()->setPhotos(std::move(photos));
}

void DemoHost::registerBots() {
    auto manager = OVManager::shared();
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(pf::Bundle::resourcesRoot() / "bots", error)) {
        if (entry.path().extension() == ".json") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        // The uuid alone is read here, by the library's scan of the top-level members: the
        // registration decodes the whole file once.
        auto text = pf::FileManager::readRegularFile(file, OVWMBot::documentLimits().maxBytes);
        auto identity = text.ok() ? OVBotLibraryIndex::readIdentity(text.value())
                                  : pf::Result<OVBotLibraryIndex::BotPtr>(text.error());
        const std::optional<std::string> uuid = identity.ok() ? identity.value()->uuid : std::nullopt;
        if (!uuid) {
            report("the sample bot " + file.filename().string() + " has no uuid; left out");
            continue;
        }
        if (auto registered =
                manager->registerBot(*uuid, OVBotFetchingStrategy::offline(file.filename().string()));
            !registered) {
            report("the sample bot " + file.filename().string() +
                   " is left out: " + registered.error().localizedDescription);
        }
    }
    // The bot server's bots are downloaded from the store.
    for (const auto& [uuid, bot] : m_botServer->bots()) {
        if (!manager->registeredBots().count(uuid)) {
            if (auto registered = manager->registerBot(uuid, OVBotFetchingStrategy::online()); !registered) {
                report("the bot " + uuid + " is left out: " + registered.error().localizedDescription);
            }
        }
    }
}

void DemoHost::stop() {
    if (!m_started) {
        return;
    }
    m_started = false;
    if (m_window) {
        if (auto responder = m_window->firstResponder()) {
            responder->resignFirstResponder();
        }
        m_window->setRootViewController(nullptr);
    }
    OVManager::shared()->stop();
    m_window.reset();
    if (m_botServer) {
        m_botServer->stop();
    }
    pf::ServiceContext::current().reset();
    pf::MainLoop::shared().reset(pf::MainLoop::Clock::Virtual);
    m_botServer.reset();
    m_transport.reset();
}

// ---- time ----

void DemoHost::awaitNetwork() {
    auto& loop = pf::MainLoop::shared();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (m_transport && m_transport->inFlight() > 0 && std::chrono::steady_clock::now() < giveUp) {
        loop.waitForPost(0.05);
    }
}

void DemoHost::advance(double seconds) {
    auto& loop = pf::MainLoop::shared();
    const std::int64_t end = loop.nowNanos() + pf::MainLoop::delayNanos(seconds);
    while (loop.nowNanos() < end) {
        awaitNetwork();
        if (pf::DispatchQueue::mode() == pf::DispatchQueue::Mode::Manual) {
            pf::DispatchQueue::drainManualQueues();
        }
        // Time moves on only once the framework's own work on other threads (a download's
        // check, a decode) has posted its result.
        pf::runVirtualUntil(std::min(end, loop.nowNanos() + pf::MainLoop::delayNanos(kStep)));
        settle();
    }
}

void DemoHost::settle() {
    if (m_window) {
        m_window->layoutIfNeeded();
    }
}

bool DemoHost::networkIdle() const {
    return !m_transport || m_transport->inFlight() == 0;
}

// ---- input ----

void DemoHost::touch(pf::UITouch::Phase phase, pf::Point point) {
    if (m_window) {
        m_window->sendTouch(phase, point);
    }
}

bool DemoHost::wheel(pf::Point point, pf::Point delta) {
    return m_window && m_window->sendScrollWheel(point, delta);
}

bool DemoHost::text(const std::string& text) {
    return m_window && m_window->sendText(text);
}

bool DemoHost::key(pf::UIKey key) {
    return m_window && m_window->sendKey(key);
}

// ---- what is shown ----

std::optional<pf::UIImage> DemoHost::picture(double scale) const {
    if (!m_window) {
        return std::nullopt;
    }
    auto ctx = pf::DrawingContext::makeImageContext(m_window->bounds().size, true, scale);
    if (!ctx) {
        return std::nullopt;
    }
    pf::ViewRenderer::render(*m_window, *ctx);
    return ctx->makeImage();
}

bool DemoHost::draw(const pf::PixelTarget& target, double scale) const {
    return m_window && pf::ViewRenderer::render(*m_window, target, scale, true);
}

std::string DemoHost::treeDump() const {
    if (!m_window) {
        return {};
    }
    std::string out;
    dumpTree(*m_window, 0, out);
    return out;
}

std::shared_ptr<OVChatMessageViewController> DemoHost::conversationScreen() const {
    if (!m_window) {
        return nullptr;
    }
    auto navigation = std::dynamic_pointer_cast<pf::UINavigationController>(m_window->rootViewController());
    if (!navigation) {
        return nullptr;
    }
    return std::dynamic_pointer_cast<OVChatMessageViewController>(navigation->topViewController());
}

// ---- the entry point's delegate ----

void DemoHost::managerFetchExternalInputOptions(const std::string& contextKey, const std::string& botUuid,
                                                OptionsCompletion completion) {
    report("supplies the options of \"" + contextKey + "\" for the bot " + botUuid);
    completion(console_host::sampleInputOptions());
}

void DemoHost::managerChatConversationDidReceiveMessage(const std::string& chatConversationId) {
    report("conversation " + chatConversationId + " received a message");
}

void DemoHost::managerChatConversationContextDidChange(const std::string& chatConversationId,
                                                       const std::vector<OVContextObject>& inserts,
                                                       const std::vector<OVContextObject>& updates,
                                                       const std::vector<OVContextObject>&) {
    report("conversation " + chatConversationId + " context: saved " + contextText(inserts) + "; updated " +
           contextText(updates));
}

void DemoHost::managerRunAsyncTask(const std::string& asyncTaskId, AsyncTaskCompletion completion) {
    report("runs the task \"" + asyncTaskId + "\"");
    completion(console_host::sampleTaskResponse());
}

// ---- the conversation screens' delegate ----

void DemoHost::chatMessageViewControllerDidLoad(const std::shared_ptr<OVChatMessageViewController>&) {
    report("a conversation screen loaded");
}

void DemoHost::chatMessageViewControllerMessagesDidChange(
    const std::shared_ptr<OVChatMessageViewController>&, const std::shared_ptr<OVChatMessage>& lastMessage,
    const std::shared_ptr<OVChatConversation>& conversation) {
    report("conversation " + (conversation ? conversation->id() : std::string("?")) + " shows " +
           std::to_string(conversation ? conversation->messages().count() : 0) + " messages" +
           (lastMessage ? ", the last " + lastMessage->status() : std::string()));
}

void DemoHost::chatMessageViewControllerContextDidChange(const std::shared_ptr<OVChatMessageViewController>&,
                                                         const std::vector<OVContextObject>&,
                                                         const std::vector<OVContextObject>& inserts,
                                                         const std::vector<OVContextObject>& updates) {
    report("the screen's context: saved " + contextText(inserts) + "; updated " + contextText(updates));
}

std::shared_ptr<OVCustomInputType> DemoHost::chatMessageViewControllerCustomInput(
    const std::shared_ptr<OVChatMessageViewController>&, const std::string& controllerName) {
    report("shows its input screen \"" + controllerName + "\"");
    return std::make_shared<HostInputScreen>(controllerName);
}

void DemoHost::chatMessageViewControllerBotDidEnd(const std::shared_ptr<OVChatMessageViewController>&,
                                                  const std::vector<OVContextObject>& context) {
    report("the bot ended; its context holds " + contextText(context));
}

void DemoHost::chatMessageViewControllerUserDidAnswer(const std::shared_ptr<OVChatMessageViewController>&,
                                                      const OVMessageContent&,
                                                      const std::vector<OVContextObject>& context) {
    report("the user answered; the context holds " + std::to_string(context.size()) + " entries");
}

}  // namespace demo_host
