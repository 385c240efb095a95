/*
 * Loads overlay cells from one of two interface files and pins their size. Both factories share
 * one loader, which treats an empty file and a first view of the wrong class as the same fatal
 * error. Each cell remembers the size constraints it made, so that a later sizing can take them
 * away first.
 */
#include "DORavuZuzodad/rows/NKOverlayCell.hpp"

#include "DORavuZuzodad/rows/NFBRowsResources.hpp"
#include "platform/runtime/Error.hpp"

namespace {

std::shared_ptr<NKOverlayCell> load(const char* name) {
    auto views = nfb::instantiateRowsNib(name);
    auto cell = views.empty() ? nullptr : std::dynamic_pointer_cast<NKOverlayCell>(views.front());
    if (!cell) {
        pf::fatal(std::string("NKOverlayCell: the first view of \"") + name + "\" is not an NKOverlayCell");
    }
    cell->setTranslatesAutoresizingMaskIntoConstraints(false);
    return cell;
}

}  // namespace

NKOverlayCell::NKOverlayCell(const pf::Rect& frame) : pf::UIView(frame) {}

std::shared_ptr<NKOverlayCell> NKOverlayCell::view() {
    return load(nfb::kNKOverlayCellNibName);
}

std::shared_ptr<NKOverlayCell> NKOverlayCell::viewWithNoOverlay() {
    return load(nfb::kNKOverlayCell2NibName);
}

void NKOverlayCell::constrainSize(pf::CGFloat width, std::optional<pf::CGFloat> height) {
    pf::NSLayoutConstraint::List previous;
    for (const auto& constraint : {m_widthConstraint, m_heightConstraint}) {
        if (constraint) {
            previous.push_back(constraint);
        }
    }
    // The old constraints go off before the new ones come on: a cell resized from 140 to 90 would
    // otherwise hold two contradictory required widths.
    pf::NSLayoutConstraint::deactivate(previous);
    m_widthConstraint = widthAnchor().constraint(width);
    m_heightConstraint = height ? heightAnchor().constraint(*height) : nullptr;
    pf::NSLayoutConstraint::List next{m_widthConstraint};
    if (m_heightConstraint) {
        next.push_back(m_heightConstraint);
    }
    pf::NSLayoutConstraint::activate(next);
}
