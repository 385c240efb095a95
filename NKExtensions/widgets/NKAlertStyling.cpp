/*
 * Recolours a view tree in place and assembles an alert message from pieces. NKAlertController
 * runs the recolouring twice per appearance, so the second pass can reach views added in between,
 * while views already changed end up with the same colours.
 */
#include "NKExtensions/widgets/NKAlertStyling.hpp"

#include "NKExtensions/ui/UIViewHelpers.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/controls/UIVisualEffectView.hpp"

namespace nk {

void applyAlertBlackStyle(const std::shared_ptr<pf::UIView>& root, const pf::UIColor& tintColor) {
    for (const auto& view : allSubviews(root)) {
        if (auto* effect = dynamic_cast<pf::UIVisualEffectView*>(view.get())) {
            effect->setEffect(pf::UIBlurEffect{pf::UIBlurEffect::Style::dark});
        } else if (auto* label = dynamic_cast<pf::UILabel*>(view.get())) {
            // Labels in the tint colour keep it, so they still stand apart from the whitened text.
            if (!(label->textColor() == tintColor)) {
                label->setTextColor(pf::UIColor::white());
            }
        }
        // This test is separate from the chain above, so a label or effect view with a white
        // background is cleared too.
        if (view->backgroundColor() && *view->backgroundColor() == pf::UIColor::white()) {
            view->setBackgroundColor(pf::UIColor::clear());
        }
    }
}

pf::AttributedString messageWithImage(const std::optional<pf::AttributedString>& attributedMessage,
                                      const std::optional<std::string>& message, const pf::UIImage& image,
                                      NKAlertImagePosition position) {
    pf::AttributedString result;
    const auto attachment =
        pf::AttributedString::withAttachment(pf::NSTextAttachment{image, pf::Rect::zero()});
    if (position == NKAlertImagePosition::aboveMessage) {
        result.append(pf::AttributedString(" \n"));
        result.append(attachment);
        result.append(pf::AttributedString("\n\n"));
    }
    // Preferring the attributed message keeps earlier insertions: for the plain message "Hi",
    // inserting image A and then image B below gives "Hi", newline, A, newline, B.
    if (attributedMessage) {
        result.append(*attributedMessage);
    } else if (message) {
        result.append(pf::AttributedString(*message));
    }
    if (position == NKAlertImagePosition::belowMessage) {
        result.append(pf::AttributedString("\n"));
        result.append(attachment);
    }
    return result;
}

}  // namespace nk
