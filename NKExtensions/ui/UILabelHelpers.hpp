// Label text setters that hide an empty label inside a stack view (UILabel.nkText and
// UILabel.nkAttributedText). Inside a stack view (the direct superview's class), a value sets
// the text and shows the label, and none hides the label, then clears the text; elsewhere
// the text is set (none clears it) and the hidden state is left alone. An empty text is a
// value. Free functions in `nk`; main thread.
#pragma once

#include <optional>
#include <string>

#include "platform/gfx/AttributedString.hpp"
#include "platform/ui/controls/UILabel.hpp"

namespace nk {

std::optional<std::string> nkText(const pf::UILabel& label);
void setNkText(pf::UILabel& label, std::optional<std::string> text);
const std::optional<pf::AttributedString>& nkAttributedText(const pf::UILabel& label);
void setNkAttributedText(pf::UILabel& label, std::optional<pf::AttributedString> text);

}  // namespace nk
