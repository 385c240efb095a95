// A button whose titles from an interface file are localisation keys: awakeFromNib runs
// updateTitle, which sets the translation of each state's title (String.localized) as that
// state's own title, for every state of allControlStateValues(). Since a state without a
// title reads the normal title, every state ends with a title of its own. A button made in
// code is a plain button. Main thread.
#pragma once

#include <array>

#include "platform/ui/controls/UIButton.hpp"

class NKLocalizedButton : public pf::UIButton {
public:
    using pf::UIButton::UIButton;
    void awakeFromNib() override;
    virtual void updateTitle();
};

namespace nk {

// UIControlState.allValues: normal, highlighted, disabled, selected, focused, application,
// reserved, in this order.
const std::array<pf::UIControlState, 7>& allControlStateValues();

}  // namespace nk
