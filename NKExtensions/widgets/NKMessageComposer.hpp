// Helpers around the system's communication services for the host's screens: phone calls,
// the mail and message composers (built here, presented by the caller, dismissed here as
// their delegate), web sites, social-network profiles (in the network's application when it
// is installed, else in the web page screen) and the error alerts that go with them.
//
// The operations are virtual so that a subclass can replace any of them; the profile openers
// call the installed test and the web fallback through the object, so a subclass's versions
// are used. Addresses are built by NKSystemURLs: a phone number keeps only its dialable
// characters and an account is percent-encoded; when no address can be made nothing is
// opened. The composers hold their delegate weakly: the caller keeps the composer helper
// (shared) while a composer it built is on screen. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "NKExtensions/widgets/NKSystemURLs.hpp"
#include "platform/media/MFMailComposeViewController.hpp"
#include "platform/media/MFMessageComposeViewController.hpp"
#include "platform/runtime/NSObject.hpp"
#include "platform/ui/controllers/UIViewController.hpp"

class NKMessageComposer : public pf::NSObject,
                          public pf::MFMailComposeViewControllerDelegate,
                          public pf::MFMessageComposeViewControllerDelegate,
                          public std::enable_shared_from_this<NKMessageComposer> {
public:
    NKMessageComposer() = default;

    // --- calls ---
    // Opens "telprompt://" with the number's dialable characters; nothing when none is left.
    virtual void makeACallTo(const std::string& phoneNumber);
    // Whether the bare "telprompt://" address can be opened.
    virtual bool canMakeACall();
    virtual void showCannotMakeACallErrorAlert(pf::UIViewController& controller);

    // --- mail ---
    // A composer with the navigation bar's default tint, this helper as its delegate, the To
    // recipients, the subject and the plain-text body; not presented.
    virtual std::shared_ptr<pf::MFMailComposeViewController> mailComposeViewController(
        const std::vector<std::string>& recipients, const std::string& subject, const std::string& body);
    // Dismisses the composer whatever the result.
    void mailComposeController(pf::MFMailComposeViewController& controller, pf::MFMailComposeResult result,
                               const std::optional<pf::Error>& error) override;
    virtual bool canSendEmail();
    virtual void showSendMailErrorAlert(pf::UIViewController& controller);

    // --- messages ---
    virtual bool canSendText();
    virtual std::shared_ptr<pf::MFMessageComposeViewController> messageComposeViewController(
        const std::vector<std::string>& recipients, const std::string& messageBody);
    // Dismisses the composer whatever the result.
    void messageComposeViewController(pf::MFMessageComposeViewController& controller,
                                      pf::MessageComposeResult result) override;
    virtual void showMessageErrorAlert(pf::UIViewController& controller);

    // --- web sites and applications ---
    // Opens the address outside the application; nothing when the text is not an address.
    virtual void showWebSite(const std::string& address);
    virtual void showMessageErrorAppNotInstall(const std::string& appName, pf::UIViewController& controller);
    // A plain alert proposing the installation; its buttons only write "Yes Pressed" or
    // "No Pressed" to the console.
    virtual void showMessageErrorAppNotInstallProposeInstallation(pf::UIViewController& controller,
                                                                  const std::string& appName);

    // --- social networks ---
    virtual void showFacebookAccountOnWebBrowser(const std::string& account,
                                                 pf::UIViewController& controller);
    virtual bool facebookAppIsInstalled();
    virtual void showFacebookApp(const std::string& account);
    virtual void showFacebookAccount(const std::string& account, pf::UIViewController& controller);
    virtual void showTwitterAccountOnWebBrowser(const std::string& account, pf::UIViewController& controller);
    virtual bool twitterAppIsInstalled();
    virtual void showTwitterApp(const std::string& account);
    virtual void showTwitterAccount(const std::string& account, pf::UIViewController& controller);
    virtual void showInstagramAccountOnWebBrowser(const std::string& account,
                                                  pf::UIViewController& controller);
    virtual bool instagramAppIsInstalled();
    virtual void showInstagramApp(const std::string& account);
    virtual void showInstagramAccount(const std::string& account, pf::UIViewController& controller);

private:
    bool appIsInstalled(nk::NKSocialNetwork network);
    void openApp(nk::NKSocialNetwork network);
    void openAppProfile(nk::NKSocialNetwork network, const std::string& account);
    void showOnWebBrowser(nk::NKSocialNetwork network, const std::string& account,
                          pf::UIViewController& controller);
};
