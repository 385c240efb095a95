/*
 * Checks how a message composer turns phone numbers, accounts and addresses into URL requests,
 * alerts, and mail and text sheets, and how the web screen loads a page and reports a failure.
 * Each test acts on the composer or the screen, runs the virtual clock where a presentation or
 * dismissal has to finish, then reads what the shared URL opener recorded or what the root
 * controller presents. The opener is shared state: tests install and uninstall URL schemes on it
 * to choose between the application path and the web path. The web screen tests reuse the same
 * window and root, adding a helper that presents one page.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "NKExtensions/widgets/NKAlertController.hpp"
#include "NKExtensions/widgets/NKMessageComposer.hpp"
#include "NKExtensions/widgets/NKWebViewController.hpp"
#include "platform/gfx/AppearanceRegistry.hpp"
#include "platform/media/MessageUIServices.hpp"
#include "platform/media/URLOpener.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/ControllerDrivers.hpp"
#include "platform/ui/controllers/UIBarButtonItem.hpp"
#include "platform/ui/controllers/UINavigationItem.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace {

using Strings = std::vector<std::string>;

class SystemHelpersTest : public pf::test::VirtualClockTest {
protected:
    // The window and root already exist here, since their in-class initialisers run before this
    // body. Running the clock lets work queued by showing the window end before a test begins.
    SystemHelpersTest() {
        window->makeKeyAndVisible();
        window->setRootViewController(root);
        clock.runAll();
    }

    Strings opened() const { return pf::URLOpener::shared()->openedURLs(); }
    // Flattens the recorded requests to address strings, in list order, so that tests can count
    // them or compare them with plain literals.
    Strings requested() const {
        Strings out;
        for (const auto& r : pf::URLOpener::shared()->requests()) {
            out.push_back(r.url.absoluteString());
        }
        return out;
    }
    // Takes the last entry of root's alert list, or null when the list is empty.
    std::shared_ptr<pf::UIAlertController> lastAlert() const {
        return root->presentedAlerts().empty() ? nullptr : root->presentedAlerts().back();
    }

    std::shared_ptr<pf::UIWindow> window = std::make_shared<pf::UIWindow>(pf::Rect{0, 0, 320, 568});
    std::shared_ptr<pf::UIViewController> root = std::make_shared<pf::UIViewController>();
    std::shared_ptr<NKMessageComposer> composer = std::make_shared<NKMessageComposer>();
};

TEST_F(SystemHelpersTest, callsOpenTheDialableNumberAndNothingWithoutOne) {
    pf::URLOpener::shared()->installScheme("telprompt");
    struct Case {
        const char* number;
        std::optional<const char*> address;
    };
    // Characters that cannot be dialled are dropped before the address is built: 0612?x=1&y keeps
    // 0612 and the 1 after the equals sign, giving 06121. The hash of *31# is kept but written
    // %23, as a bare hash would start a URL fragment. When no dialable character is left, as in
    // "call me", there is no address at all.
    const Case cases[] = {
        {"0612345678", "telprompt://0612345678"},
        {"+33 6 12 34 56 78", "telprompt://+33612345678"},
        {"*31#", "telprompt://*31%23"},
        {"0612?x=1&y", "telprompt://06121"},
        {"call me", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        // Requests pile up over the rows, so a row is judged by the growth of the count: one more
        // for a dialable number, none otherwise. The assertion on the count also guards the back()
        // call that follows it.
        const auto before = requested().size();
        composer->makeACallTo(c.number);
        if (c.address) {
            ASSERT_EQ(requested().size(), before + 1);
            EXPECT_EQ(requested().back(), *c.address);
        } else {
            EXPECT_EQ(requested().size(), before);
        }
    }
    // The answer follows the telprompt scheme: true while it is installed, false as soon as it is
    // gone.
    EXPECT_TRUE(composer->canMakeACall());
    pf::URLOpener::shared()->uninstallScheme("telprompt");
    EXPECT_FALSE(composer->canMakeACall());
}

TEST_F(SystemHelpersTest, socialProfilesOpenInTheApplicationWhenInstalledElseInTheWebScreen) {
    // Member pointers let one loop body drive all three networks. The bare address only starts the
    // application, the profile address carries the account, and the web address is the page used
    // when the scheme is missing.
    struct Case {
        const char* scheme;
        void (NKMessageComposer::*open)(const std::string&, pf::UIViewController&);
        void (NKMessageComposer::*app)(const std::string&);
        bool (NKMessageComposer::*installed)();
        const char* bare;
        const char* profile;
        const char* web;
        const char* title;
    };
    const Case cases[] = {
        {"fb", &NKMessageComposer::showFacebookAccount, &NKMessageComposer::showFacebookApp,
         &NKMessageComposer::facebookAppIsInstalled, "fb://", "fb://profile/jdoe",
         "https://www.facebook.com/jdoe", "Facebook"},
        {"twitter", &NKMessageComposer::showTwitterAccount, &NKMessageComposer::showTwitterApp,
         &NKMessageComposer::twitterAppIsInstalled, "twitter://", "twitter://user?screen_name=jdoe",
         "https://twitter.com/jdoe", "Twitter"},
        {"instagram", &NKMessageComposer::showInstagramAccount, &NKMessageComposer::showInstagramApp,
         &NKMessageComposer::instagramAppIsInstalled, "instagram://", "instagram://user?username=jdoe",
         "https://www.instagram.com/jdoe", "Instagram"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scheme);
        auto opener = pf::URLOpener::shared();
        // First half, scheme installed: the plain application call drops its argument and opens
        // the bare address, while the account call opens the profile and leaves root presenting
        // nothing.
        opener->installScheme(c.scheme);
        EXPECT_TRUE(((*composer).*c.installed)());
        ((*composer).*c.app)("ignored account");
        EXPECT_EQ(opened().back(), c.bare);
        ((*composer).*c.open)("jdoe", *root);
        EXPECT_EQ(opened().back(), c.profile);
        EXPECT_EQ(root->presentedViewController(), nullptr);

        // Second half, the same account call with the scheme removed: the profile now arrives as a
        // web screen on top of a presented navigation controller.
        opener->uninstallScheme(c.scheme);
        EXPECT_FALSE(((*composer).*c.installed)());
        ((*composer).*c.open)("jdoe", *root);
        auto navigation =
            std::dynamic_pointer_cast<pf::UINavigationController>(root->presentedViewController());
        ASSERT_NE(navigation, nullptr);
        auto screen = std::dynamic_pointer_cast<NKWebViewController>(navigation->topViewController());
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->title(), c.title);
        // The url is optional, so it is asserted before being dereferenced.
        ASSERT_TRUE(screen->url);
        EXPECT_EQ(screen->url->absoluteString(), c.web);
        // The presentation has to finish before the dismissal starts, and the dismissal before the
        // next row, whose first half expects root to present nothing.
        clock.runAll();
        root->dismiss(false);
        clock.runAll();
    }
}

TEST_F(SystemHelpersTest, accountsAreEncodedSoTheyCannotChangeTheAddress) {
    pf::URLOpener::shared()->installScheme("twitter");
    // Unescaped, the ampersand would start a second screen_name parameter. Encoded as %26, with
    // the equals sign as %3D, the whole text stays the value of the first one.
    composer->showTwitterAccount("jdoe&screen_name=evil", *root);
    EXPECT_EQ(opened().back(), "twitter://user?screen_name=jdoe%26screen_name%3Devil");
    pf::URLOpener::shared()->uninstallScheme("twitter");
    // On the web path the account is a path segment. The slash becomes %2F and the question mark
    // %3F, so the text stays one segment and neither climbs a level nor opens a query; the dots
    // are left as they are.
    composer->showTwitterAccount("../settings?x", *root);
    auto navigation = std::dynamic_pointer_cast<pf::UINavigationController>(root->presentedViewController());
    ASSERT_NE(navigation, nullptr);
    auto screen = std::dynamic_pointer_cast<NKWebViewController>(navigation->topViewController());
    EXPECT_EQ(screen->url->host(), "twitter.com");
    EXPECT_EQ(screen->url->absoluteString(), "https://twitter.com/..%2Fsettings%3Fx");
    clock.runAll();
    root->dismiss(false);
    clock.runAll();
    // The earlier page has been dismissed by now, so a null presented controller shows that this
    // call added none.
    composer->showTwitterAccount("", *root);
    EXPECT_EQ(root->presentedViewController(), nullptr) << "no account, no page";
}

TEST_F(SystemHelpersTest, webSitesOpenOutsideTheApplication) {
    // Both calls are made before the list is compared, so its single entry shows that text which
    // is not an address leaves no request behind.
    composer->showWebSite("https://example.org/page");
    composer->showWebSite("not an address");
    EXPECT_EQ(requested(), (Strings{"https://example.org/page"}));
    EXPECT_FALSE(pf::URLOpener::shared()->requests().back().withOptions);
}

TEST_F(SystemHelpersTest, errorAlertsShowTheirTextsWithOneOkButton) {
    struct Case {
        std::function<void()> show;
        const char* title;
        const char* message;
    };
    // The last row shows a title built from the given name, "Could not" followed by "Maps", over a
    // message that does not repeat it. Texts are compared character for character, double spaces
    // included, so rewording one in the composer means changing it here too.
    const Case cases[] = {
        {[&] { composer->showCannotMakeACallErrorAlert(*root); }, "Could Not Make a call",
         "Your device could'nt make a call."},
        {[&] { composer->showSendMailErrorAlert(*root); }, "Could Not Send Email",
         "Your device could not send e-mail.  Please check e-mail configuration and try again."},
        {[&] { composer->showMessageErrorAlert(*root); }, "Could not send a message",
         "Your device could not send a message.  Please check your message configuration and try again."},
        {[&] { composer->showMessageErrorAppNotInstall("Maps", *root); }, "Could not Maps",
         "This application is not install"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        c.show();
        auto alert = std::dynamic_pointer_cast<NKAlertController>(lastAlert());
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), c.title);
        EXPECT_EQ(alert->message(), c.message);
        ASSERT_EQ(alert->actions().size(), 1u);
        EXPECT_EQ(alert->actions()[0]->title(), "OK");
        // Index 0 is the only button, as the size assertion has just shown. Tapping it and running
        // the clock clears the way for the next row's alert.
        pf::test::tapAlertAction(alert, 0);
        clock.runAll();
    }
}

TEST_F(SystemHelpersTest, installProposalButtonsOnlyWriteToTheConsole) {
    // The Yes and No titles expected below are the strings stored here under common.yes and
    // common.no.
    pf::Bundle::main()->addStrings(pf::Bundle::kDefaultTable, "en",
                                   {{"common.yes", "Yes"}, {"common.no", "No"}});
    // Declared outside the loop so that it gathers both rounds: tap 0 writes "Yes Pressed" and tap
    // 1 writes "No Pressed", in that order.
    pf::test::TraceCapture out;
    for (std::size_t tap = 0; tap < 2; ++tap) {
        composer->showMessageErrorAppNotInstallProposeInstallation(*root, "Maps");
        auto alert = lastAlert();
        EXPECT_EQ(std::dynamic_pointer_cast<NKAlertController>(alert), nullptr) << "a plain platform alert";
        EXPECT_EQ(alert->title(), "Could not Maps");
        EXPECT_EQ(alert->message(), "This application is not install, do you want to install it ?");
        ASSERT_EQ(alert->actions().size(), 2u);
        EXPECT_EQ(alert->actions()[0]->title(), "Yes");
        EXPECT_EQ(alert->actions()[0]->style(), pf::UIAlertActionStyle::default_);
        EXPECT_EQ(alert->actions()[1]->title(), "No");
        EXPECT_EQ(alert->actions()[1]->style(), pf::UIAlertActionStyle::cancel);
        pf::test::tapAlertAction(alert, tap);
        clock.runAll();
        EXPECT_EQ(root->presentedViewController(), nullptr);
    }
    EXPECT_EQ(out.lines(), (Strings{"Yes Pressed", "No Pressed"}));
    // Even the Yes button makes no URL request.
    EXPECT_TRUE(requested().empty());
}

TEST_F(SystemHelpersTest, mailComposerIsFilledAndDismissedForEveryResult) {
    // Red is set before the mail sheet is built and green after it. The bar must still hold red,
    // which shows that the tint is taken once, at build time, and does not follow later changes.
    pf::AppearanceRegistry::shared().setTintColor(pf::AppearanceViewKind::navigationBar, pf::UIColor::red());
    auto mail = composer->mailComposeViewController({"a@example.org"}, "Subject", "Body");
    pf::AppearanceRegistry::shared().setTintColor(pf::AppearanceViewKind::navigationBar,
                                                  pf::UIColor::green());
    EXPECT_EQ(mail->navigationBar()->ownTintColor(), pf::UIColor::red()) << "the proxy's tint when built";
    EXPECT_EQ(mail->mailComposeDelegate(), composer);
    EXPECT_EQ(mail->toRecipients(), Strings{"a@example.org"});
    EXPECT_EQ(mail->subject(), "Subject");
    EXPECT_EQ(mail->messageBody(), "Body");
    EXPECT_FALSE(mail->isHTML());
    EXPECT_EQ(root->presentedViewController(), nullptr) << "built, not presented";

    // One mail sheet is presented eight times: four results, each without and with an error. The
    // delegate must dismiss it whatever the outcome, or the next round would try to present a
    // sheet that is still up.
    for (auto result : {pf::MFMailComposeResult::cancelled, pf::MFMailComposeResult::saved,
                        pf::MFMailComposeResult::sent, pf::MFMailComposeResult::failed}) {
        for (bool withError : {false, true}) {
            root->present(mail, true);
            clock.runAll();
            mail->finish(result, withError ? std::optional<pf::Error>(pf::Error{"m", 1, "e"}) : std::nullopt);
            // The dismissal is under way as soon as finish() returns, but root lets go of the
            // sheet only after the clock has run.
            EXPECT_TRUE(mail->isBeingDismissed());
            clock.runAll();
            EXPECT_EQ(root->presentedViewController(), nullptr);
        }
    }

    // The text sheet goes through the same cycle with the composer as its delegate again, over
    // three results and with no error argument.
    auto text = composer->messageComposeViewController({"+331"}, "Hello");
    EXPECT_EQ(text->messageComposeDelegate(), composer);
    EXPECT_EQ(text->recipients, Strings{"+331"});
    EXPECT_EQ(text->body, "Hello");
    for (auto result : {pf::MessageComposeResult::cancelled, pf::MessageComposeResult::sent,
                        pf::MessageComposeResult::failed}) {
        root->present(text, true);
        clock.runAll();
        text->finish(result);
        clock.runAll();
        EXPECT_EQ(root->presentedViewController(), nullptr);
    }

    // Reading both answers before and after the service flags are cleared shows that they are
    // looked up at each call and not remembered.
    EXPECT_TRUE(composer->canSendEmail());
    EXPECT_TRUE(composer->canSendText());
    pf::MessageUIServices::shared()->canSendMail = false;
    pf::MessageUIServices::shared()->canSendText = false;
    EXPECT_FALSE(composer->canSendEmail());
    EXPECT_FALSE(composer->canSendText());
}

class WebScreenTest : public SystemHelpersTest {
protected:
    // The address must parse, since the optional is dereferenced at once. The factory returns a
    // navigation controller, so the screen itself is taken from the top of its stack once the
    // clock has completed the presentation.
    std::shared_ptr<NKWebViewController> show(const char* address) {
        auto navigation = NKWebViewController::controller(*pf::Url::parse(address), "Page");
        root->present(navigation, true);
        clock.runAll();
        return std::dynamic_pointer_cast<NKWebViewController>(navigation->topViewController());
    }
};

TEST_F(WebScreenTest, loadsItsPageUnderAGreySpinnerThatGoesWhenThePageHasLoaded) {
    auto screen = show("https://example.org/profile");
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->webView, nullptr);
    EXPECT_EQ(screen->webView->delegate().get(), screen.get());
    ASSERT_EQ(screen->webView->loadedRequests().size(), 1u);
    const auto& request = screen->webView->loadedRequests()[0];
    EXPECT_EQ(request.url.absoluteString(), "https://example.org/profile");
    EXPECT_EQ(request.cachePolicy, pf::CachePolicy::useProtocolCachePolicy);
    EXPECT_EQ(request.timeoutInterval, 60);
    // Held in a local so that the spinner can still be examined after finishLoad() has taken it
    // out of the web view.
    auto spinner = screen->activityIndicator;
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->style(), pf::UIActivityIndicatorView::Style::gray);
    EXPECT_EQ(spinner->superview().get(), screen->webView.get());
    EXPECT_TRUE(spinner->isAnimating());
    // The spinner's centre depends on the web view's bounds, so layout is brought up to date
    // before the two are compared.
    screen->webView->layoutIfNeeded();
    EXPECT_EQ(spinner->center(), screen->webView->bounds().mid()) << "centred in the web view";

    // A finished load both stops the spinner and removes it; a failed one, in the next test, does
    // neither.
    screen->webView->finishLoad();
    EXPECT_EQ(spinner->superview(), nullptr);
    EXPECT_FALSE(spinner->isAnimating());

    // Done dismisses the screen.
    pf::test::tapBarButtonItem(screen->navigationItem()->rightBarButtonItem());
    clock.runAll();
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(WebScreenTest, aFailedLoadShowsTheErrorAndKeepsTheSpinnerAndOnlyWebAddressesLoad) {
    auto screen = show("https://example.org");
    // The alert is presented by the web screen and not by root, so it is read from the screen. It
    // has no title and shows the error's own text.
    screen->webView->failLoad(pf::Error{"web", -1009, "The Internet connection appears to be offline."});
    auto alert = std::dynamic_pointer_cast<pf::UIAlertController>(screen->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), std::nullopt);
    EXPECT_EQ(alert->message(), "The Internet connection appears to be offline.");
    EXPECT_TRUE(screen->activityIndicator->isAnimating());
    EXPECT_NE(screen->activityIndicator->superview(), nullptr);
    // The alert sits on top of the screen, so it is closed first. Root then dismisses the screen,
    // which leaves it free to present the next one.
    pf::test::tapAlertAction(alert, 0);
    clock.runAll();
    root->dismiss(false);
    clock.runAll();

    // A file address never reaches the web view: the list of loaded requests stays empty, and the
    // user gets an alert instead.
    auto local = show("file:///etc/passwd");
    EXPECT_TRUE(local->webView->loadedRequests().empty());
    EXPECT_NE(std::dynamic_pointer_cast<pf::UIAlertController>(local->presentedViewController()), nullptr)
        << "the refused address is reported as a failed load";
}

}  // namespace
