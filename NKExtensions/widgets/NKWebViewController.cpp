/*
 * Builds the web page screen from its storyboard and follows the loading of its page. The factory
 * unwraps the navigation controller to set the address and title; when the view loads, the screen
 * hooks itself up to the web view and starts the request, and the delegate calls then report how
 * it ended. The address is read only at that moment, so it has to be set before the view loads.
 */
#include "NKExtensions/widgets/NKWebViewController.hpp"

#include "NKExtensions/core/NKExtensionsBundle.hpp"
#include "NKExtensions/ui/UIViewHelpers.hpp"
#include "NKExtensions/widgets/NKAlertShortcuts.hpp"
#include "NKExtensions/widgets/NKWidgetResources.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/ui/controllers/UIStoryboard.hpp"

std::shared_ptr<pf::UINavigationController> NKWebViewController::controller(const pf::Url& url,
                                                                            const std::string& title) {
    // Comes before the open, which looks the storyboard up by name among the registered resources.
    nk::registerWidgetResources();
    auto storyboard = pf::UIStoryboard::open(nk::kNKWebViewStoryboardName, nk::NKExtensionsBundle());
    auto initial = storyboard->instantiateInitialViewController();
    if (!initial) {
        pf::fatal("NKWebViewController: the storyboard has no initial controller");
    }
    auto navigation = std::dynamic_pointer_cast<pf::UINavigationController>(initial);
    // A wrong outer controller and a wrong inner screen both leave `screen` null, so the one check
    // below catches either.
    auto screen = navigation ? std::dynamic_pointer_cast<NKWebViewController>(navigation->topViewController())
                             : nullptr;
    if (!screen) {
        pf::fatal(
            "NKWebViewController: the storyboard's initial controller is not a navigation controller "
            "around the web page screen");
    }
    screen->url = url;
    screen->setTitle(title);
    return navigation;
}

void NKWebViewController::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    if (!webView) {
        pf::fatal("NKWebViewController: the web view outlet is not connected");
    }
    // shared_from_this gives a pointer to a base type, hence the cast back to the class that
    // implements the delegate. The delegate is set before the load starts, so that no result comes
    // without a receiver.
    webView->setDelegate(std::dynamic_pointer_cast<NKWebViewController>(shared_from_this()));
    if (url) {
        webView->load(pf::URLRequest(*url));
    }
    activityIndicator =
        std::make_shared<pf::UIActivityIndicatorView>(pf::UIActivityIndicatorView::Style::gray);
    nk::addViewCenter(*webView, activityIndicator);
    activityIndicator->startAnimating();
}

void NKWebViewController::webViewDidFailLoadWithError(pf::WebViewModel&, const pf::Error& error) {
    nk::showError(*this, error);
}

void NKWebViewController::webViewDidFinishLoad(pf::WebViewModel&) {
    // The pointer is kept after the spinner's removal, so a further finished load repeats both
    // calls on a spinner that is already out of the view.
    if (activityIndicator) {
        activityIndicator->removeFromSuperview();
        activityIndicator->stopAnimating();
    }
}

void NKWebViewController::doneButtonPressed(pf::NSObject&) {
    dismiss(true);
}
