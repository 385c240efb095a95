/*
 * Translates a nib button's titles in place when it wakes. The translations overwrite the keys, so
 * a further updateTitle looks up the text now shown.
 */
#include "NKExtensions/widgets/NKLocalizedButton.hpp"

#include "NKExtensions/core/StringHelpers.hpp"

void NKLocalizedButton::awakeFromNib() {
    pf::UIButton::awakeFromNib();
    updateTitle();
}

void NKLocalizedButton::updateTitle() {
    for (auto state : nk::allControlStateValues()) {
        auto current = title(state);
        setTitle(current ? std::optional<std::string>(nk::localized(*current)) : std::nullopt, state);
    }
}

namespace nk {

const std::array<pf::UIControlState, 7>& allControlStateValues() {
    using S = pf::UIControlState;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::array<S, 7> values{S::normal,  S::highlighted, S::disabled, S::selected,
                                         S::focused, S::application, S::reserved};
    return values;
}

}  // namespace nk
