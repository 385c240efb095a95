// A stack view that changes its axis and alignment when the user's preferred text size reaches
// `threshold`: with the initial settings, a row designed in an interface file becomes a
// leading-aligned column at accessibility text sizes (accessibility medium and up) and returns
// to its designed axis and alignment below that.
//
// awakeFromNib records the designed axis and alignment, applies the layout for the current
// text size, and follows every later change of it until the view goes. The threshold settings
// can be changed at any time and apply at the next change (or when the owner calls
// changeInPreferredContentSize). A view made in code records nothing and observes nothing;
// below the threshold it then keeps whatever axis and alignment it has. Main thread.
#pragma once

#include <optional>

#include "platform/runtime/ContentSizeCategory.hpp"
#include "platform/runtime/ObservationToken.hpp"
#include "platform/ui/core/UIStackView.hpp"

class NKDynamicContentStackView : public pf::UIStackView {
public:
    explicit NKDynamicContentStackView(const pf::Rect& frame = pf::Rect::zero()) : pf::UIStackView(frame) {}
    ~NKDynamicContentStackView() override;

    pf::ContentSizeCategory threshold = pf::ContentSizeCategory::AccessibilityMedium;
    pf::UILayoutConstraintAxis thresholdAxis = pf::UILayoutConstraintAxis::vertical;
    pf::UIStackViewAlignment thresholdAlignment = pf::UIStackViewAlignment::leading;

    // Whether the application's preferred text size is at or above `threshold`. Systems older
    // than 11 only know the twelve sizes from extra small to accessibility extra extra extra
    // large: any other (unspecified) is never large there.
    virtual bool isLarge() const;
    // The threshold layout when large, else the designed one.
    virtual void changeInPreferredContentSize();

    void awakeFromNib() override;

private:
    std::optional<pf::UILayoutConstraintAxis> m_originalAxis;
    std::optional<pf::UIStackViewAlignment> m_originalAlignment;
    pf::ObservationToken m_contentSizeToken;
};
