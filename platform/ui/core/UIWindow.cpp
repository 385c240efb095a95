#include "platform/ui/core/UIWindow.hpp"

#include "platform/ui/core/UIApplication.hpp"

namespace pf {

namespace {
UIWindow::RootInstaller& rootInstaller() {
    static UIWindow::RootInstaller installer;
    return installer;
}
}  // namespace

UIWindow::UIWindow(const Rect& frame) : UIView(frame) {}

UIWindow::~UIWindow() {
    m_layoutWork.cancel();
}

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller) {
    auto previous = std::move(m_rootViewController);
    m_rootViewController = std::move(controller);
    if (rootInstaller()) {
        rootInstaller()(*this, previous, m_rootViewController);
    }
}

void UIWindow::setRootViewControllerInstaller(RootInstaller installer) {
    rootInstaller() = std::move(installer);
}

void UIWindow::setSafeAreaInsets(const EdgeInsets& insets) {
    m_safeAreaInsets = insets;
    setNeedsLayout();
    struct Walk {
        static void notify(UIView& v) {
            v.safeAreaInsetsDidChange();
            for (const auto& child : v.subviews()) {
                notify(*child);
            }
        }
    };
    Walk::notify(*this);
}

void UIWindow::makeKeyAndVisible() {
    setHidden(false);
    UIApplication::shared().setKeyWindow(std::static_pointer_cast<UIWindow>(shared_from_this()));
}

bool UIWindow::isKeyWindow() const {
    return UIApplication::shared().keyWindow().get() == this;
}

void UIWindow::scheduleLayout() {
    if (m_layoutWork.isPending()) {
        return;
    }
    std::weak_ptr<UIResponder> weak = weak_from_this();
    if (weak.expired()) {
        return;
    }
    m_layoutWork = postAfter(0, [weak] {
        if (auto window = std::static_pointer_cast<UIWindow>(weak.lock())) {
            window->layoutIfNeeded();
        }
    });
}

}  // namespace pf
