// The view of one wheel row, and of one fixed-label cell laid over the wheel's selection band.
//
// A row view shows the item text in `label`; a fixed-label cell keeps `label` as an unseen
// place-holder of the width a row's text takes and shows the column's fixed label (a unit) in
// `overlayLabel`. Two interface files hold it: "NKOverlayCell" (both labels, for columns with
// a label closure) and "NKOverlayCell2" (`label` alone). Fonts, colours and the placement of
// the labels come from the file; the picker sets texts, alignment, alpha and size, and skips
// an outlet the file leaves unconnected.
//
// Outlets are weak (the view tree holds the labels). Main thread.
#pragma once

#include <memory>

#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/NSLayoutConstraint.hpp"
#include "platform/ui/core/UIView.hpp"

class NKOverlayCell : public pf::UIView {
public:
    explicit NKOverlayCell(const pf::Rect& frame = pf::Rect::zero());

    // --- outlets ---
    std::weak_ptr<pf::UILabel> label;
    std::weak_ptr<pf::UILabel> overlayLabel;

    // The first view of the file "NKOverlayCell" (host application first), with its
    // autoresizing-mask constraints off. A missing file, or one whose first view is not an
    // NKOverlayCell, is a programming error.
    static std::shared_ptr<NKOverlayCell> view();
    // The same from the file "NKOverlayCell2".
    static std::shared_ptr<NKOverlayCell> viewWithNoOverlay();

    // Constrains the cell to `width` × `height` (height none: width only) and activates the
    // constraints, replacing the ones an earlier call made, so a reused cell never piles
    // constraints up.
    void constrainSize(pf::CGFloat width, std::optional<pf::CGFloat> height);

private:
    std::shared_ptr<pf::NSLayoutConstraint> m_widthConstraint;
    std::shared_ptr<pf::NSLayoutConstraint> m_heightConstraint;
};
