/*
 * Sets up the shared services, the screen and a window for one entry, drives them on virtual time
 * and takes them down again. Much of this state lives in singletons rather than in the stage,
 * which is why both constructor and destructor pass through the same reset. Showing a controller,
 * settling and waiting all end in the same step: advance the clock, then lay out the window.
 */
#include "apps/gallery/GalleryStage.hpp"

#include "Merrow/botmodel/OVBotServerSettings.hpp"
#include "Merrow/sdk/MerrowSDK.hpp"
#include "Merrow/storemodel/WorkflowManager.hpp"
#include "apps/gallery/GalleryArt.hpp"
#include "platform/gfx/TextMetrics.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/render/PangoTextMetrics.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/RandomSource.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/store/StoreProvider.hpp"
#include "platform/testkit/SeededRandomSource.hpp"
#include "platform/testkit/net/ScriptedTransport.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"
#include "platform/ui/core/SystemKeyboard.hpp"
#include "platform/ui/core/UIApplication.hpp"
#include "platform/ui/core/UIScreen.hpp"

namespace gallery {

namespace {

void resetWorld() {
    pf::ServiceContext::current().reset();
    pf::MainLoop::shared().reset(pf::MainLoop::Clock::Virtual);
}

}  // namespace

Stage::Stage() {
    // Must stay first: what follows is stored in shared objects, and a later reset would undo it.
    resetWorld();
    m_clock = std::make_unique<pf::VirtualClock>();
    pf::UIScreen::main().setBounds({0, 0, kWidth, kHeight});
    pf::UIScreen::main().setScale(2);
    pf::TextMetrics::install(std::make_shared<pf::PangoTextMetrics>());
    // The fixed seed gives each stage the same run of random values, so pictures can be compared
    // between runs.
    pf::RandomSource::setCurrent(std::make_shared<pf::test::SeededRandomSource>(15));
    pf::StoreProvider::shared()->setConfiguration(
        pf::StoreConfiguration::inMemory("gallery", ov::workflowManagerVersion, ov::workflowManagerSchema()));
    // The sample bots stand in for the host's own bundle; analytics go to a closed local port.
    pf::Bundle::setMain(
        pf::Bundle::fromDirectory("main", "com.example.host", pf::Bundle::resourcesRoot() / "bots"));
    OVBotServerSettings::shared()->setEventLogUrl("http://127.0.0.1:9");
    // Nothing leaves the machine: the bots' avatars are answered here, every other request fails.
    auto transport = std::make_shared<pf::test::ScriptedTransport>();
    transport->answer(pf::HttpMethod::Get, "/welcome.png", 200,
                      art::png(art::avatar(60, {0.2, 0.4, 0.6, 1})));
    transport->answer(pf::HttpMethod::Get, "/survey.png", 200,
                      art::png(art::avatar(60, {0.75, 0.35, 0.3, 1})));
    transport->answer(pf::HttpMethod::Get, "/sunrise.gif", 200, art::gif(240, 180));
    pf::HttpClient::shared()->setTransport(transport);
    ov::installScreens();

    m_window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, kWidth, kHeight});
    pf::UIApplication::shared().setDelegateWindow(m_window);
    m_window->makeKeyAndVisible();
    // The on-screen keyboard shows as the window's panel, as on the phone.
    m_window->setShowsKeyboardPanel(true);
}

// Takes things down from the inside out: the responder resigns while its window still exists, then
// the kept objects, the root controller and the window are let go, and the services are reset
// last, so that whatever is destroyed before still finds them.
Stage::~Stage() {
    if (auto responder = m_window->firstResponder()) {
        responder->resignFirstResponder();
    }
    m_kept.clear();
    m_window->setRootViewController(nullptr);
    m_window.reset();
    resetWorld();
}

void Stage::show(const std::shared_ptr<pf::UIViewController>& controller) {
    m_window->setRootViewController(controller);
    m_window->layoutIfNeeded();
    settle();
}

void Stage::showInNavigation(const std::shared_ptr<pf::UIViewController>& controller) {
    show(std::make_shared<pf::UINavigationController>(controller));
}

// Follows the chain from the root, so with a sheet presented over another sheet it gives the upper
// one. Null when the window has no root.
std::shared_ptr<pf::UIViewController> Stage::top() const {
    auto top = m_window->rootViewController();
    while (top && top->presentedViewController()) {
        top = top->presentedViewController();
    }
    return top;
}

void Stage::settle(double seconds) {
    // Time runs before the layout, so that changes made by delayed work are laid out when this
    // returns. The whole span is advanced in one call, with a single layout after it.
    m_clock->advance(seconds);
    m_window->layoutIfNeeded();
}

bool Stage::settleUntil(const std::function<bool()>& done, double limit) {
    // `done` is asked before the first step, so a condition that already holds costs no time.
    // Steps are whole: a limit of 0.6 can run to 0.75 s. `done` is asked once more for the result,
    // so it should have no side effects.
    for (double waited = 0; waited < limit && !done(); waited += 0.25) {
        settle(0.25);
    }
    return done();
}

}  // namespace gallery
