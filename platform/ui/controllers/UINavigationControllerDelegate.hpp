// What a navigation controller tells its delegate: the controller about to be shown, when the
// navigation controller appears and for each push and pop while it is on screen. Held weakly.
// Main thread.
#pragma once

#include <memory>

namespace pf {

class UINavigationController;
class UIViewController;

class UINavigationControllerDelegate {
public:
    virtual ~UINavigationControllerDelegate() = default;
    virtual void navigationControllerWillShow(UINavigationController& navigationController,
                                              const std::shared_ptr<UIViewController>& viewController,
                                              bool animated) = 0;
};

}  // namespace pf
