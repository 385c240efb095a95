/*
 * Checks smaller services: opening addresses by scheme, system sounds, selection feedback, which
 * documents can be previewed, and the web view model. The services perform nothing visible but
 * record what they were asked, and the tests read those records back. Some answers come at once as
 * return values while completions and refusals reported to a delegate wait for the virtual clock,
 * so several tests check both before and after running it.
 */
#include <gtest/gtest.h>

#include "platform/media/QLPreviewItem.hpp"
#include "platform/media/SystemSound.hpp"
#include "platform/media/UISelectionFeedbackGenerator.hpp"
#include "platform/media/URLOpener.hpp"
#include "platform/media/WebViewModel.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace pf {
namespace {

class ServicesTest : public test::VirtualClockTest {};

// Takes the value without checking the parse, so it is meant for literals known to be well formed.
Url url(const char* text) {
    return Url::parse(text).value();
}

TEST_F(ServicesTest, urlsOpenWhenTheirSchemeIsInstalled) {
    auto opener = URLOpener::shared();
    EXPECT_TRUE(opener->canOpenURL(url("https://example.org/a")));
    EXPECT_TRUE(opener->canOpenURL(url("HTTP://example.org")));
    EXPECT_TRUE(opener->canOpenURL(url(UIApplicationOpenSettingsURLString)));
    EXPECT_FALSE(opener->canOpenURL(url("fb://")));
    // Schemes match without regard to case: installing FB makes fb open, and uninstalling fb
    // removes it again.
    opener->installScheme("FB");
    EXPECT_TRUE(opener->canOpenURL(url("fb://profile/1")));
    opener->uninstallScheme("fb");
    EXPECT_FALSE(opener->canOpenURL(url("fb://")));
}

TEST_F(ServicesTest, openRequestsAreRecordedAndTheCompletionComesLater) {
    auto opener = URLOpener::shared();
    std::vector<bool> completions;
    opener->open(url("https://example.org"), {}, [&](bool ok) { completions.push_back(ok); });
    opener->open(url("twitter://"), {{"k", "v"}}, [&](bool ok) { completions.push_back(ok); });
    // The older call answers at once with false, as the scheme is not installed, and takes no
    // completion.
    EXPECT_FALSE(opener->openURL(url("telprompt://123")));
    EXPECT_TRUE(completions.empty());
    clock.runUntilIdle();
    EXPECT_EQ(completions, (std::vector<bool>{true, false}));
    // Refused requests are recorded too, hence three, whereas openedURLs keeps just the one that
    // succeeded.
    ASSERT_EQ(opener->requests().size(), 3u);
    // The first request passed an empty options map and still counts as made with options; the
    // flag tells which call was used, not whether the map had entries.
    EXPECT_TRUE(opener->requests()[0].withOptions);
    EXPECT_EQ(opener->requests()[1].options.at("k"), "v");
    EXPECT_FALSE(opener->requests()[2].withOptions);
    EXPECT_EQ(opener->openedURLs(), std::vector<std::string>{"https://example.org"});
}

TEST_F(ServicesTest, systemSoundsAreRecorded) {
    AudioServicesPlaySystemSound(kSystemSoundShutter);
    AudioServicesPlaySystemSound(1000);
    // The shutter constant has the value 1108, and the sounds are listed in the order they were
    // played.
    EXPECT_EQ(SystemSound::shared()->played(), (std::vector<SystemSoundID>{1108, 1000}));
}

TEST_F(ServicesTest, selectionFeedbackCountsWhatItIsAsked) {
    UISelectionFeedbackGenerator generator;
    generator.prepare();
    generator.selectionChanged();
    generator.selectionChanged();
    EXPECT_EQ(generator.prepareCount(), 1);
    EXPECT_EQ(generator.selectionChangeCount(), 2);
}

TEST(DocumentPreview, onlyFilesOfKnownKindsCanBePreviewed) {
    // What decides is the extension of the last path component, in either case. So dir.pdf/file is
    // refused, and so is .pdf, which has no name before the dot.
    const std::pair<const char*, bool> cases[] = {
        {"file:///tmp/report.pdf", true},     {"file:///tmp/Photo.JPG", true},
        {"file:///tmp/notes.txt", true},      {"file:///tmp/archive.bin", false},
        {"file:///tmp/noextension", false},   {"file:///tmp/.pdf", false},
        {"https://example.org/a.pdf", false}, {"file:///tmp/dir.pdf/file", false},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(canPreviewDocument(url(text)), expected) << text;
    }
}

// Both kinds of outcome go into one list as text, which preserves their order relative to each
// other.
class RecordingWebDelegate : public UIWebViewDelegate {
public:
    void webViewDidFinishLoad(WebViewModel&) override { events.push_back("finish"); }
    void webViewDidFailLoadWithError(WebViewModel&, const Error& error) override {
        events.push_back("fail:" + error.localizedDescription);
    }
    std::vector<std::string> events;
};

TEST_F(ServicesTest, webViewLoadsOnlyHttpAndHttpsAndRecordsTheRequest) {
    WKWebViewConfiguration config;
    config.allowsInlineMediaPlayback = true;
    auto web = std::make_shared<WebViewModel>(Rect{0, 0, 200, 100}, config);
    auto delegate = std::make_shared<RecordingWebDelegate>();
    web->setDelegate(delegate);
    // Only inline playback was set on the configuration; the other two are true by default.
    EXPECT_TRUE(web->configuration().allowsAirPlayForMediaPlayback);
    EXPECT_TRUE(web->configuration().allowsInlineMediaPlayback);
    EXPECT_TRUE(web->configuration().allowsPictureInPictureMediaPlayback);

    EXPECT_TRUE(web->load(URLRequest(url("https://example.org/page"))));
    // A load stays in progress until the test calls finishLoad() or failLoad(); nothing is fetched
    // here.
    EXPECT_TRUE(web->isLoading());
    ASSERT_EQ(web->loadedRequests().size(), 1u);
    EXPECT_EQ(web->loadedRequests()[0].timeoutInterval, 60);
    EXPECT_EQ(web->loadedRequests()[0].cachePolicy, CachePolicy::useProtocolCachePolicy);
    web->finishLoad();
    EXPECT_FALSE(web->isLoading());

    // Each of these is turned down at once by the return value and leaves no entry in
    // loadedRequests.
    for (const char* refused : {"javascript:alert(1)", "file:///etc/passwd", "fb://profile/1"}) {
        EXPECT_FALSE(web->load(URLRequest(url(refused)))) << refused;
    }
    EXPECT_EQ(web->loadedRequests().size(), 1u);
    EXPECT_EQ(delegate->events, std::vector<std::string>{"finish"}) << "refusals are reported later";
    clock.runUntilIdle();
    // One finish plus three refusals makes four events, the refusals having been held back until
    // the clock ran.
    EXPECT_EQ(delegate->events.size(), 4u);
    EXPECT_EQ(delegate->events[1], "fail:Only http and https addresses can be loaded.");

    web->load(URLRequest(url("http://example.org")));
    // Unlike a refusal, this failure reaches the delegate within the call, so no clock run is
    // needed before the check.
    web->failLoad(Error{"NSURLErrorDomain", -1009, "offline"});
    EXPECT_EQ(delegate->events.back(), "fail:offline");
}

TEST_F(ServicesTest, webViewScrollViewFillsItAndItsLookIsSettable) {
    auto web = std::make_shared<WebViewModel>(Rect{0, 0, 200, 100});
    web->scrollView()->setScrollEnabled(false);
    web->setOpaque(false);
    web->setBackgroundColor(UIColor::clear());
    web->setFrame(Rect{0, 0, 300, 120});
    // The scroll view takes over the new frame during layout, so the layout is forced before its
    // size is read.
    web->layoutIfNeeded();
    EXPECT_EQ(web->scrollView()->frame(), (Rect{0, 0, 300, 120}));
    EXPECT_FALSE(web->scrollView()->isScrollEnabled());
    EXPECT_FALSE(web->isOpaque());
}

TEST_F(ServicesTest, aPanelNamingTheLastAddressLoadedStandsInThePagesPlace) {
    auto web = std::make_shared<WebViewModel>(Rect{0, 0, 200, 100});
    EXPECT_EQ(web->addressPanel(), nullptr);
    EXPECT_FALSE(web->load(URLRequest(url("javascript:alert(1)"))));
    EXPECT_EQ(web->addressPanel(), nullptr) << "a refused address shows nothing";

    web->load(URLRequest(url("https://example.org/page")));
    // The second load replaces the address shown, so the panel must name the later page.
    web->load(URLRequest(url("https://example.org/other")));
    const auto panel = web->addressPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->text(), "https://example.org/other");
    // The panel sits inside the scroll view, and the layout below has to stretch it along with the
    // web view.
    EXPECT_EQ(panel->superview().get(), web->scrollView().get());
    web->setFrame(Rect{0, 0, 300, 120});
    web->layoutIfNeeded();
    EXPECT_EQ(panel->frame(), (Rect{0, 0, 300, 120}));
}

}  // namespace
}  // namespace pf
