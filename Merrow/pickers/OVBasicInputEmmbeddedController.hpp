// What the drawer choice picker asks of the content it embeds (the list or the collection of
// choices). Adopters are view controllers, embedded as child screens: they send the answer
// themselves through the closure they are given, show the choices matching the search text,
// and tell the picker their scroll view, the height they want and whether they may scroll in
// a drawer position. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Merrow/inputcontract/OVInputType.hpp"
#include "Merrow/pickers/OVDrawerContainerController.hpp"
#include "platform/ui/core/UIScrollView.hpp"

class OVBasicInputEmmbeddedController {
public:
    virtual ~OVBasicInputEmmbeddedController() = default;
    // Keeps the answer callback, which the content calls when the user picks a choice.
    virtual void setSendClosure(OVInputSendClosure closure) = 0;
    // The search text changed: keep it and show the matching choices.
    virtual void setCurrentSearch(std::optional<std::string> text) = 0;
    // The scroll view that shows the choices.
    virtual std::shared_ptr<pf::UIScrollView> scrollView() = 0;
    // The height, in points, that shows every choice.
    virtual pf::CGFloat maxHeight() = 0;
    // The drawer left the open position: back to the resting state.
    virtual void pulleyReturnToPartialPosition() = 0;
    // Whether the content may scroll while the drawer rests in `position`.
    virtual bool supportScrolling(OVDrawerPosition position) = 0;
};
