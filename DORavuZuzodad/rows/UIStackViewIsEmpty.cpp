/*
 * Judges a stack by its arranged views' own hidden flags, not by alpha or size.
 */
#include "DORavuZuzodad/rows/UIStackViewIsEmpty.hpp"

#include <algorithm>

namespace nfb {

bool isEmpty(const pf::UIStackView& stack) {
    const auto& views = stack.arrangedSubviews();
    return std::all_of(views.begin(), views.end(), [](const auto& view) { return view->isHidden(); });
}

}  // namespace nfb
