/*
 * Models the loading state of a web view. An accepted load records the request, raises the loading
 * flag and shows the address; finishLoad or failLoad lowers the flag and tells the delegate. A
 * refused load leaves all three as they were and only posts a failure.
 */
#include "platform/media/WebViewModel.hpp"

#include "platform/runtime/MainLoop.hpp"

namespace pf {

WebViewModel::WebViewModel(const Rect& frame, WKWebViewConfiguration configuration)
    : UIView(frame),
      m_configuration(configuration),
      m_scrollView(std::make_shared<UIScrollView>(Rect{0, 0, frame.size.width, frame.size.height})) {}

void WebViewModel::attachScrollView() {
    // The superview test makes repeated calls harmless, and index 0 keeps the scroll view beneath
    // other subviews.
    if (!m_scrollView->superview()) {
        insertSubview(m_scrollView, 0);
    }
}

const std::shared_ptr<UIScrollView>& WebViewModel::scrollView() {
    attachScrollView();
    return m_scrollView;
}

bool WebViewModel::load(const URLRequest& request) {
    if (!request.url.isHttpOrHttps()) {
        std::weak_ptr<WebViewModel> weakSelf = std::static_pointer_cast<WebViewModel>(shared_from_this());
        Error error{kWebViewErrorDomain, 1, "Only http and https addresses can be loaded."};
        // The view is held weakly, so a pending failure does not keep it alive. The delegate is
        // looked up when the task runs, so one set after load returned still hears the failure.
        post([weakSelf, error] {
            auto self = weakSelf.lock();
            if (!self) {
                return;
            }
            if (auto delegate = self->delegate()) {
                delegate->webViewDidFailLoadWithError(*self, error);
            }
        });
        return false;
    }
    m_requests.push_back(request);
    m_loading = true;
    showAddress(request.url);
    return true;
}

void WebViewModel::showAddress(const Url& url) {
    // The panel is made at the first accepted load, and later loads only change its text. Going
    // through scrollView() also attaches the scroll view if no layout has done so yet.
    if (!m_addressPanel) {
        m_addressPanel = std::make_shared<UILabel>(Rect{{0, 0}, bounds().size});
        m_addressPanel->setFont(UIFont::system(13));
        m_addressPanel->setTextColor(UIColor::withWhite(0.3));
        m_addressPanel->setBackgroundColor(UIColor::withWhite(0.94));
        m_addressPanel->setTextAlignment(NSTextAlignment::center);
        m_addressPanel->setNumberOfLines(0);
        scrollView()->addSubview(m_addressPanel);
    }
    m_addressPanel->setText(url.absoluteString());
}

void WebViewModel::finishLoad() {
    // Lowered before the delegate is told, so a delegate that starts another load from the
    // callback leaves the flag raised.
    m_loading = false;
    if (auto delegate = this->delegate()) {
        delegate->webViewDidFinishLoad(*this);
    }
}

void WebViewModel::failLoad(const Error& error) {
    m_loading = false;
    if (auto delegate = this->delegate()) {
        delegate->webViewDidFailLoadWithError(*this, error);
    }
}

void WebViewModel::layoutSubviews() {
    // Covers a view whose scrollView() was not called before its first layout.
    attachScrollView();
    UIView::layoutSubviews();
    m_scrollView->setFrame(Rect{{0, 0}, bounds().size});
    if (m_addressPanel) {
        m_addressPanel->setFrame(Rect{{0, 0}, bounds().size});
    }
}

}  // namespace pf
