/*
 * Works out how much of the key window's height an input covers and posts it, and climbs the
 * parent chain to find the drawer container.
 */
#include "Merrow/chatinputs/InputSizeHelpers.hpp"

#include <any>

#include "Merrow/inputcontract/InputNotificationNames.hpp"
#include "platform/runtime/NotificationCenter.hpp"
#include "platform/ui/core/UIApplication.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace ov {

void postNotificationKeyboardInputChangeSize(pf::UIViewController& controller) {
    auto window = pf::UIApplication::shared().keyWindow();
    auto view = controller.viewIfLoaded();
    auto superview = view ? view->superview() : nullptr;
    if (!window || !superview) {
        return;
    }
    // A view's frame is in its superview's coordinates, so the conversion starts there. With a
    // window 800 high and the view's top at 500, the height posted is 300.
    const pf::Point origin = superview->convert(view->frame().origin, window.get());
    postInputHeight(controller, window->frame().size.height - origin.y);
}

void postInputHeight(const pf::UIViewController& sender, pf::CGFloat height) {
    pf::NotificationCenter::defaultCenter()->post(pf::Notification{
        // The height is stored as pf::CGFloat, the exact type a receiver has to name in
        // std::any_cast.
        NotificationKeyboardInputSizeChanged, std::any(height), pf::senderIdentity(&sender), {}});
}

std::shared_ptr<pf::UIViewController> drawerContainerController(const pf::UIViewController& controller) {
    for (auto ancestor = controller.parent(); ancestor; ancestor = ancestor->parent()) {
        if (dynamic_cast<DrawerContainerControllerMark*>(ancestor.get()) != nullptr) {
            return ancestor;
        }
    }
    return nullptr;
}

}  // namespace ov
