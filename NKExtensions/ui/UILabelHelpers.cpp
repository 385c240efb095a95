/*
 * Both setters first test the label's direct superview, then pick the calls and their order; the
 * getters pass straight through to the label.
 */
#include "NKExtensions/ui/UILabelHelpers.hpp"

#include "platform/ui/core/UIStackView.hpp"

namespace nk {

namespace {

// A stack view higher up the tree does not count. A label without a superview also gives false, so
// text set before the label joins a stack leaves its hidden state as it was.
bool labelHelpersInStackView(const pf::UILabel& label) {
    auto superview = label.superview();
    return superview && dynamic_cast<pf::UIStackView*>(superview.get()) != nullptr;
}

}  // namespace

std::optional<std::string> nkText(const pf::UILabel& label) {
    return label.text();
}

void setNkText(pf::UILabel& label, std::optional<std::string> text) {
    if (!labelHelpersInStackView(label)) {
        label.setText(std::move(text));
    } else if (text) {
        label.setText(std::move(text));
        label.setHidden(false);
    } else {
        label.setHidden(true);
        label.setText(std::nullopt);
    }
}

const std::optional<pf::AttributedString>& nkAttributedText(const pf::UILabel& label) {
    return label.attributedText();
}

void setNkAttributedText(pf::UILabel& label, std::optional<pf::AttributedString> text) {
    if (!labelHelpersInStackView(label)) {
        label.setAttributedText(std::move(text));
    } else if (text) {
        label.setAttributedText(std::move(text));
        label.setHidden(false);
    } else {
        label.setHidden(true);
        label.setText(std::nullopt);
    }
}

}  // namespace nk
