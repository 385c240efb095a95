// The web view of the chat bubbles and of the extension library's web page screen: what it
// was asked to load and what its delegate hears. It never renders and never fetches: in the
// page's place, a panel inside its scroll view names the address last loaded.
//
// It is made with a frame and a configuration (AirPlay, inline playback, picture in
// picture), holds a scroll view that fills it, and records every request it loads
// (address, cache policy, time-out of 60 s by default). Only http and https addresses are
// loaded: any other address is not recorded and the delegate hears a failure on a later
// main-loop turn. Tests end a load with the drivers finishLoad and failLoad, which tell the
// older delegate form (did finish, did fail). The delegate is weak; main thread.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/net/HttpTypes.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/UIScrollView.hpp"
#include "platform/ui/core/UIView.hpp"
#include "platform/values/Url.hpp"

namespace pf {

class WebViewModel;

inline constexpr const char* kWebViewErrorDomain = "pf.webview";

struct WKWebViewConfiguration {
    bool allowsAirPlayForMediaPlayback = true;
    bool allowsInlineMediaPlayback = false;
    bool allowsPictureInPictureMediaPlayback = true;
};

struct URLRequest {
    Url url;
    CachePolicy cachePolicy = CachePolicy::useProtocolCachePolicy;
    double timeoutInterval = 60;

    explicit URLRequest(Url address, CachePolicy policy = CachePolicy::useProtocolCachePolicy,
                        double timeout = 60)
        : url(std::move(address)), cachePolicy(policy), timeoutInterval(timeout) {}
};

// The older web view's delegate (UIWebViewDelegate).
class UIWebViewDelegate {
public:
    virtual ~UIWebViewDelegate() = default;
    virtual void webViewDidFinishLoad(WebViewModel& webView) = 0;
    virtual void webViewDidFailLoadWithError(WebViewModel& webView, const Error& error) = 0;
};

class WebViewModel : public UIView {
public:
    explicit WebViewModel(const Rect& frame = Rect::zero(), WKWebViewConfiguration configuration = {});

    const WKWebViewConfiguration& configuration() const { return m_configuration; }
    // Added as the first subview at its first use or the first layout.
    const std::shared_ptr<UIScrollView>& scrollView();

    std::shared_ptr<UIWebViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<UIWebViewDelegate>& delegate) { m_delegate = delegate; }

    // Records the request and starts loading when it is http(s); false when refused.
    bool load(const URLRequest& request);
    const std::vector<URLRequest>& loadedRequests() const { return m_requests; }
    // The panel shown in the page's place once an address is loaded; null before.
    const std::shared_ptr<UILabel>& addressPanel() const { return m_addressPanel; }
    bool isLoading() const { return m_loading; }

    // --- drivers: the page finished or failed loading ---
    void finishLoad();
    void failLoad(const Error& error);

    // Keeps the scroll view over the bounds; a subclass may place more.
    void layoutSubviews() override;

private:
    void attachScrollView();
    void showAddress(const Url& url);

    WKWebViewConfiguration m_configuration;
    std::shared_ptr<UIScrollView> m_scrollView;
    std::weak_ptr<UIWebViewDelegate> m_delegate;
    std::vector<URLRequest> m_requests;
    std::shared_ptr<UILabel> m_addressPanel;
    bool m_loading = false;
};

// The platform's names for it.
using UIWebView = WebViewModel;
using WKWebView = WebViewModel;

}  // namespace pf
