// Helpers on view controllers for the chat's inputs: announcing the height that an input
// takes at the bottom of the window, and finding the pull-up drawer container that holds a
// drawer input. Free functions standing for members added to UIViewController. Main thread.
#pragma once

#include <memory>

#include "platform/ui/controllers/UIViewController.hpp"

namespace ov {

// The mark of the pull-up drawer container controller: the drawer container (a
// UIViewController) also derives from this class, which is how drawerContainerController()
// recognises it among a controller's ancestors.
class DrawerContainerControllerMark {
public:
    virtual ~DrawerContainerControllerMark() = default;
};

// Posts "KeyboardInputSizeChanged" on the default centre with, as its object, the height
// (a CGFloat) from the top of the controller's view to the bottom of the key window. Posts
// nothing when there is no key window or the view has no superview.
void postNotificationKeyboardInputChangeSize(pf::UIViewController& controller);
// Posts "KeyboardInputSizeChanged" with `height` as its object and `sender` (the input's
// screen) as its sender, so that only the conversation screen showing that input acts on it.
void postInputHeight(const pf::UIViewController& sender, pf::CGFloat height);

// The nearest ancestor of the controller (its parent, the parent's parent, …) that is the
// drawer container; none when the chain ends. The controller itself is not considered.
std::shared_ptr<pf::UIViewController> drawerContainerController(const pf::UIViewController& controller);

}  // namespace ov
