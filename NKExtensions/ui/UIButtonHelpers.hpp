// A button's one tap action (UIButton.setTarget(_:action:)): every touch-up-inside action of
// the target (of every target when none is given) is removed, then the action is added for
// touch-up-inside. Other events keep their actions. A null target sends the action up the
// responder chain. Free function in `nk`; main thread.
#pragma once

#include <memory>

#include "platform/runtime/NSObject.hpp"
#include "platform/ui/controls/UIButton.hpp"
#include "platform/ui/core/Selector.hpp"

namespace nk {

void setTarget(pf::UIButton& button, const std::shared_ptr<pf::NSObject>& target, const pf::Selector& action);

}  // namespace nk
