// UIStackView.isEmpty(): whether a stack shows nothing, that is every arranged view of it is
// hidden (also when it has none). Free function in `nfb`; main thread.
#pragma once

#include "platform/ui/core/UIStackView.hpp"

namespace nfb {

bool isEmpty(const pf::UIStackView& stack);

}  // namespace nfb
