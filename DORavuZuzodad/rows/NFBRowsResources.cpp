#include "DORavuZuzodad/rows/NFBRowsResources.hpp"

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "DORavuZuzodad/rows/NKOverlayCell.hpp"
#include "DORavuZuzodad/rows/NKOverlayPicker.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/controls/UIPickerView.hpp"
#include "platform/ui/core/UIStackView.hpp"
#include "platform/ui/lists/UINib.hpp"

namespace nfb {

namespace {

constexpr pf::CGFloat kRowHeight = 40;

void pin(pf::UIView& container, const std::shared_ptr<pf::UIView>& view, pf::CGFloat horizontalInset) {
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    container.addConstraints({
        view->leadingAnchor().constraint(container.leadingAnchor(), horizontalInset),
        container.trailingAnchor().constraint(view->trailingAnchor(), horizontalInset),
        view->topAnchor().constraint(container.topAnchor()),
        view->bottomAnchor().constraint(container.bottomAnchor()),
    });
}

std::shared_ptr<pf::UILabel> makeLabel(const pf::UIFont& font) {
    auto label = pf::UIView::make<pf::UILabel>();
    label->setFont(font);
    label->setTextAlignment(pf::NSTextAlignment::right);
    return label;
}

// The wheel filling the view, and over its middle a horizontal stack of the selection band's
// height that holds the fixed-label cells side by side; the stack lets touches through to the
// wheel. The wheel asks the view for its rows.
std::vector<std::shared_ptr<pf::UIView>> makeOverlayPicker(const std::shared_ptr<pf::UIResponder>&) {
    auto view = pf::UIView::make<NKOverlayPicker>(pf::Rect{0, 0, 375, pf::UIPickerView::kHeight});
    auto picker = pf::UIView::make<pf::UIPickerView>(view->bounds());
    view->addSubview(picker);
    pin(*view, picker, 0);

    auto stack = pf::UIView::make<pf::UIStackView>();
    stack->setAxis(pf::UILayoutConstraintAxis::horizontal);
    stack->setAlignment(pf::UIStackViewAlignment::fill);
    stack->setDistribution(pf::UIStackViewDistribution::fill);
    stack->setSpacing(0);
    stack->setUserInteractionEnabled(false);
    stack->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->addSubview(stack);
    view->addConstraints({
        stack->centerXAnchor().constraint(picker->centerXAnchor()),
        stack->centerYAnchor().constraint(picker->centerYAnchor()),
        stack->heightAnchor().constraint(kRowHeight),
    });

    picker->setDataSource(std::static_pointer_cast<pf::UIPickerViewDataSource>(view));
    view->picker = picker;
    view->overlayStackView = stack;
    return {view};
}

// The item text on the left half, right-aligned; the fixed label after it, beyond a small gap,
// so that a unit sits just beside the value under the selection.
std::vector<std::shared_ptr<pf::UIView>> makeOverlayCell(const std::shared_ptr<pf::UIResponder>&) {
    auto cell = pf::UIView::make<NKOverlayCell>(pf::Rect{0, 0, 100, kRowHeight});
    auto label = makeLabel(pf::UIFont::system(21));
    auto overlay = makeLabel(pf::UIFont::boldSystem(17));
    overlay->setTextAlignment(pf::NSTextAlignment::left);
    for (const auto& part : {label, overlay}) {
        part->setTranslatesAutoresizingMaskIntoConstraints(false);
        cell->addSubview(part);
        cell->addConstraints({
            part->topAnchor().constraint(cell->topAnchor()),
            part->bottomAnchor().constraint(cell->bottomAnchor()),
        });
    }
    // The fixed label takes the width its word needs: a word longer than the rest of the
    // column runs on past the cell (nothing clips it) rather than being cut.
    cell->addConstraints({
        label->leadingAnchor().constraint(cell->leadingAnchor()),
        label->widthAnchor().constraint(cell->widthAnchor(), 0.5, 0),
        overlay->leadingAnchor().constraint(label->trailingAnchor(), 6),
    });
    cell->label = label;
    cell->overlayLabel = overlay;
    return {cell};
}

// The item text alone, across the cell.
std::vector<std::shared_ptr<pf::UIView>> makeOverlayCell2(const std::shared_ptr<pf::UIResponder>&) {
    auto cell = pf::UIView::make<NKOverlayCell>(pf::Rect{0, 0, 100, kRowHeight});
    auto label = makeLabel(pf::UIFont::system(21));
    cell->addSubview(label);
    pin(*cell, label, 8);
    cell->label = label;
    return {cell};
}

}  // namespace

void registerRowsResources() {
    registerLibraryNib(kNKOverlayPickerNibName, makeOverlayPicker);
    registerLibraryNib(kNKOverlayCellNibName, makeOverlayCell);
    registerLibraryNib(kNKOverlayCell2NibName, makeOverlayCell2);
}

std::vector<std::shared_ptr<pf::UIView>> instantiateRowsNib(std::string_view name) {
    registerRowsResources();
    return DORavuZuzodadNib(name).instantiate();
}

}  // namespace nfb
