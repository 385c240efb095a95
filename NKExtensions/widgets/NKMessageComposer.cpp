/*
 * Takes the user to a call, a mail, a message, a web page or a social profile, either by opening
 * an address or by building a composer for the caller to present. A composer gets this object as
 * its delegate, so its end comes back here and closes it. The account openers share one route: ask
 * whether the application is installed, then open the profile there or present the web page. The
 * composer builders make no such test; the caller asks canSendEmail or canSendText first and picks
 * the matching alert itself.
 */
#include "NKExtensions/widgets/NKMessageComposer.hpp"

#include "NKExtensions/core/NKExtensionsBundle.hpp"
#include "NKExtensions/core/StringHelpers.hpp"
#include "NKExtensions/widgets/NKAlertShortcuts.hpp"
#include "NKExtensions/widgets/NKWebViewController.hpp"
#include "platform/gfx/AppearanceRegistry.hpp"
#include "platform/media/URLOpener.hpp"
#include "platform/runtime/Trace.hpp"
#include "platform/ui/controllers/UIAlertController.hpp"

void NKMessageComposer::makeACallTo(const std::string& phoneNumber) {
    if (auto url = nk::callURL(phoneNumber)) {
        pf::URLOpener::shared()->openURL(*url);
    }
}

bool NKMessageComposer::canMakeACall() {
    auto url = pf::Url::parse("telprompt://");
    // The order of the && matters: `url` is dereferenced only once it is known to hold a value.
    return url && pf::URLOpener::shared()->canOpenURL(*url);
}

void NKMessageComposer::showCannotMakeACallErrorAlert(pf::UIViewController& controller) {
    nk::showAlert(controller, std::string("Could Not Make a call"), "Your device could'nt make a call.");
}

std::shared_ptr<pf::MFMailComposeViewController> NKMessageComposer::mailComposeViewController(
    const std::vector<std::string>& recipients, const std::string& subject, const std::string& body) {
    auto composer = std::make_shared<pf::MFMailComposeViewController>();
    // The tint is read from the registry for each composer as it is built, so a change made there
    // later reaches only composers built afterwards through this line.
    composer->navigationBar()->setTintColor(
        pf::AppearanceRegistry::shared().tintColor(pf::AppearanceViewKind::navigationBar));
    // Needs a shared_ptr that already owns this helper; for one made on the stack,
    // shared_from_this throws std::bad_weak_ptr.
    composer->setMailComposeDelegate(shared_from_this());
    composer->setToRecipients(recipients);
    composer->setSubject(subject);
    composer->setMessageBody(body, false);
    return composer;
}

// Result and error are both ignored, so a failed send closes the composer exactly as a cancelled
// one does. A subclass that wants to report failures has to override this.
void NKMessageComposer::mailComposeController(pf::MFMailComposeViewController& controller,
                                              pf::MFMailComposeResult, const std::optional<pf::Error>&) {
    controller.dismiss(true);
}

bool NKMessageComposer::canSendEmail() {
    return pf::MFMailComposeViewController::canSendMail();
}

void NKMessageComposer::showSendMailErrorAlert(pf::UIViewController& controller) {
    nk::showAlert(controller, std::string("Could Not Send Email"),
                  "Your device could not send e-mail.  Please check e-mail configuration and try again.");
}

bool NKMessageComposer::canSendText() {
    return pf::MFMessageComposeViewController::canSendText();
}

// Shares its name with the delegate callback below, and the arguments decide which one runs:
// recipients and a text build a composer, a controller and a result dismiss one. A subclass that
// overrides only one of the two hides the other by name.
std::shared_ptr<pf::MFMessageComposeViewController> NKMessageComposer::messageComposeViewController(
    const std::vector<std::string>& recipients, const std::string& messageBody) {
    auto composer = std::make_shared<pf::MFMessageComposeViewController>();
    // The same ownership rule holds as for mail: without a shared owner this throws.
    composer->setMessageComposeDelegate(shared_from_this());
    composer->recipients = recipients;
    composer->body = messageBody;
    return composer;
}

void NKMessageComposer::messageComposeViewController(pf::MFMessageComposeViewController& controller,
                                                     pf::MessageComposeResult) {
    controller.dismiss(true);
}

void NKMessageComposer::showMessageErrorAlert(pf::UIViewController& controller) {
    nk::showAlert(
        controller, std::string("Could not send a message"),
        "Your device could not send a message.  Please check your message configuration and try again.");
}

void NKMessageComposer::showWebSite(const std::string& address) {
    if (auto url = pf::Url::parse(address)) {
        pf::URLOpener::shared()->openURL(*url);
    }
}

void NKMessageComposer::showMessageErrorAppNotInstall(const std::string& appName,
                                                      pf::UIViewController& controller) {
    // The name is pasted straight after "Could not ", so "open Chat" gives the title "Could not
    // open Chat"; pass a phrase that reads on from there.
    nk::showAlert(controller, "Could not " + appName, "This application is not install");
}

// Takes the controller first and the name second, the reverse of showMessageErrorAppNotInstall.
void NKMessageComposer::showMessageErrorAppNotInstallProposeInstallation(pf::UIViewController& controller,
                                                                         const std::string& appName) {
    auto alert = std::make_shared<pf::UIAlertController>(
        "Could not " + appName, "This application is not install, do you want to install it ?",
        pf::UIAlertControllerStyle::alert);
    alert->addAction(std::make_shared<pf::UIAlertAction>(
        nk::NKExtensionsLocalizedString("common.yes"), pf::UIAlertActionStyle::default_,
        [](pf::UIAlertAction&) { pf::trace("Yes Pressed"); }));
    alert->addAction(std::make_shared<pf::UIAlertAction>(
        nk::NKExtensionsLocalizedString("common.no"), pf::UIAlertActionStyle::cancel,
        [](pf::UIAlertAction&) { pf::trace("No Pressed"); }));
    controller.present(alert, true);
}

// --- social networks ---

bool NKMessageComposer::appIsInstalled(nk::NKSocialNetwork network) {
    // Tests the same address that openApp opens, so the answer holds for that address and not for
    // a profile's.
    return pf::URLOpener::shared()->canOpenURL(nk::socialAppURL(network));
}

void NKMessageComposer::openApp(nk::NKSocialNetwork network) {
    pf::URLOpener::shared()->openURL(nk::socialAppURL(network));
}

void NKMessageComposer::openAppProfile(nk::NKSocialNetwork network, const std::string& account) {
    if (auto url = nk::socialAppProfileURL(network, account)) {
        pf::URLOpener::shared()->openURL(*url);
    }
}

void NKMessageComposer::showOnWebBrowser(nk::NKSocialNetwork network, const std::string& account,
                                         pf::UIViewController& controller) {
    auto url = nk::socialWebProfileURL(network, account);
    // Without an address no screen is presented, and the caller gets no sign of it.
    if (!url) {
        return;
    }
    // Presented over the given controller, unlike showWebSite, which hands its address to the URL
    // opener.
    controller.present(NKWebViewController::controller(*url, nk::socialNetworkTitle(network)), true);
}

void NKMessageComposer::showFacebookAccountOnWebBrowser(const std::string& account,
                                                        pf::UIViewController& controller) {
    showOnWebBrowser(nk::NKSocialNetwork::facebook, account, controller);
}

bool NKMessageComposer::facebookAppIsInstalled() {
    return appIsInstalled(nk::NKSocialNetwork::facebook);
}

// The account is ignored: this opens the network's general address, and showFacebookAccount is the
// one that leads to a profile.
void NKMessageComposer::showFacebookApp(const std::string&) {
    openApp(nk::NKSocialNetwork::facebook);
}

void NKMessageComposer::showFacebookAccount(const std::string& account, pf::UIViewController& controller) {
    if (facebookAppIsInstalled()) {
        // An account that yields no address opens nothing on this path; the web page is not tried
        // as a second choice.
        openAppProfile(nk::NKSocialNetwork::facebook, account);
    } else {
        showFacebookAccountOnWebBrowser(account, controller);
    }
}

void NKMessageComposer::showTwitterAccountOnWebBrowser(const std::string& account,
                                                       pf::UIViewController& controller) {
    showOnWebBrowser(nk::NKSocialNetwork::twitter, account, controller);
}

bool NKMessageComposer::twitterAppIsInstalled() {
    return appIsInstalled(nk::NKSocialNetwork::twitter);
}

// The account is unused here too.
void NKMessageComposer::showTwitterApp(const std::string&) {
    openApp(nk::NKSocialNetwork::twitter);
}

void NKMessageComposer::showTwitterAccount(const std::string& account, pf::UIViewController& controller) {
    if (twitterAppIsInstalled()) {
        openAppProfile(nk::NKSocialNetwork::twitter, account);
    } else {
        // Only this branch uses `controller`; the application route leaves it untouched.
        showTwitterAccountOnWebBrowser(account, controller);
    }
}

void NKMessageComposer::showInstagramAccountOnWebBrowser(const std::string& account,
                                                         pf::UIViewController& controller) {
    showOnWebBrowser(nk::NKSocialNetwork::instagram, account, controller);
}

bool NKMessageComposer::instagramAppIsInstalled() {
    return appIsInstalled(nk::NKSocialNetwork::instagram);
}

void NKMessageComposer::showInstagramApp(const std::string&) {
    openApp(nk::NKSocialNetwork::instagram);
}

void NKMessageComposer::showInstagramAccount(const std::string& account, pf::UIViewController& controller) {
    // Asked afresh on each call, with no stored answer, so installing or removing the application
    // between two calls changes the route.
    if (instagramAppIsInstalled()) {
        openAppProfile(nk::NKSocialNetwork::instagram, account);
    } else {
        showInstagramAccountOnWebBrowser(account, controller);
    }
}
