// What a popover asks and tells its delegate. Both calls are optional: without an answer to
// the adaptive question the popover adapts to a full-screen presentation on the phone-sized
// screen; an answer of `none` keeps it a popover. Held weakly. Main thread.
#pragma once

#include <optional>

#include "platform/ui/controllers/ControllerEnums.hpp"

namespace pf {

class UIPopoverPresentationController;

class UIPopoverPresentationControllerDelegate {
public:
    virtual ~UIPopoverPresentationControllerDelegate() = default;
    virtual std::optional<UIModalPresentationStyle> adaptivePresentationStyle(
        UIPopoverPresentationController&) {
        return std::nullopt;
    }
    // The user dismissed the popover by tapping outside it (not called for dismissals in code).
    virtual void popoverPresentationControllerDidDismissPopover(UIPopoverPresentationController&) {}
    virtual std::optional<bool> popoverPresentationControllerShouldDismissPopover(
        UIPopoverPresentationController&) {
        return std::nullopt;
    }
};

}  // namespace pf
