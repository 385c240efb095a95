// Emptying a stack view (UIStackView.removeAllArrangedSubviews): each arranged view stops
// being arranged, the constraints the removed views hold themselves are deactivated in one
// call, and the views leave the stack. Free function in `nk`; main thread.
#pragma once

#include "platform/ui/core/UIStackView.hpp"

namespace nk {

void removeAllArrangedSubviews(pf::UIStackView& stack);

}  // namespace nk
