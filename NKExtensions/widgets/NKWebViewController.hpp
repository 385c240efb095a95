// The web page screen: a page in a web view with a grey spinner over it, inside its own
// navigation controller with a Done button, made from the library's storyboard
// "NKWebViewStoryboard" by `controller(url, title)`, which the caller presents.
//
// When its view loads it becomes the web view's delegate, loads `url` (default cache policy
// and time-out; the web view loads only http and https addresses and reports any other as a
// failed load) and starts the spinner, centred in the web view. A finished load removes the
// spinner; a failed load shows the error alert and leaves the spinner turning. Done dismisses
// the screen. The web view is an outlet connected by the storyboard. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/media/WebViewModel.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"
#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/controls/UIActivityIndicatorView.hpp"
#include "platform/values/Url.hpp"

class NKWebViewController : public pf::UIViewController, public pf::UIWebViewDelegate {
public:
    NKWebViewController() = default;
    // init(nibName:bundle:).
    NKWebViewController(std::optional<std::string> nibName, std::shared_ptr<pf::Bundle> bundle)
        : pf::UIViewController(std::move(nibName), std::move(bundle)) {}

    std::optional<pf::Url> url;
    std::shared_ptr<pf::UIActivityIndicatorView> activityIndicator;
    std::shared_ptr<pf::UIWebView> webView;

    // The screen in its navigation controller, with `url` and `title` set. A storyboard that
    // does not hold a navigation controller around an NKWebViewController with its web view
    // is a programming error.
    static std::shared_ptr<pf::UINavigationController> controller(const pf::Url& url,
                                                                  const std::string& title);

    void viewDidLoad() override;
    void webViewDidFailLoadWithError(pf::WebViewModel& webView, const pf::Error& error) override;
    void webViewDidFinishLoad(pf::WebViewModel& webView) override;
    virtual void doneButtonPressed(pf::NSObject& sender);
};
