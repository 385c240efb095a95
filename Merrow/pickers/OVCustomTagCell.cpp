/*
 * Builds the tag cell's views in code and gives them their colours. prototype() returns a factory
 * that runs makeCell through a nib object and hands out the first view it yields, so makeCell must
 * put the cell at the front of its list. makeCell also fills the outlets that setup() later reads
 * to colour the labels and show the title.
 */
#include "Merrow/pickers/OVCustomTagCell.hpp"

#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "platform/ui/core/UIStackView.hpp"
#include "platform/ui/lists/UINib.hpp"

namespace {

std::vector<std::shared_ptr<pf::UIView>> makeCell(const std::shared_ptr<pf::UIResponder>&) {
    auto cell = pf::UIView::make<OVCustomTagCell>(pf::Rect{0, 0, 120, 34});
    auto content = cell->contentView();
    auto highlight = pf::UIView::make();
    auto plus = pf::UIView::make<pf::UILabel>();
    plus->setText("+");
    plus->setFont(pf::UIFont::boldSystem(15));
    auto name = pf::UIView::make<pf::UILabel>();
    name->setFont(pf::UIFont::system(15));
    name->setNumberOfLines(1);
    auto row = pf::UIView::make<pf::UIStackView>();
    row->setAxis(pf::UILayoutConstraintAxis::horizontal);
    row->setAlignment(pf::UIStackViewAlignment::center);
    row->setSpacing(4);
    row->addArrangedSubview(plus);
    row->addArrangedSubview(name);
    // The highlight is added first and so lies under the row. The trailing and bottom constraints
    // run from the view to the content, so positive insets shrink the view on all four sides; the
    // row's own size plus 16 points across and 12 down thus sizes the content.
    for (const auto& [view, inset] :
         {std::pair{highlight, pf::EdgeInsets{0, 0, 0, 0}},
          std::pair{std::static_pointer_cast<pf::UIView>(row), pf::EdgeInsets{6, 8, 6, 8}}}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        content->addSubview(view);
        content->addConstraints({
            view->leadingAnchor().constraint(content->leadingAnchor(), inset.left),
            content->trailingAnchor().constraint(view->trailingAnchor(), inset.right),
            view->topAnchor().constraint(content->topAnchor(), inset.top),
            content->bottomAnchor().constraint(view->bottomAnchor(), inset.bottom),
        });
    }
    cell->plusLabel = plus;
    cell->nameLabel = name;
    cell->highlightView = highlight;
    return {cell};
}

}  // namespace

void OVCustomTagCell::setup(const std::optional<std::string>& title) {
    // Each label is checked by itself, so a cell whose outlets were not filled by makeCell passes
    // through unchanged.
    if (plusLabel) {
        plusLabel->setTextColor(nk::main());
    }
    if (nameLabel) {
        nameLabel->setTextColor(nk::main());
        nameLabel->setText(title);
    }
}

void OVCustomTagCell::awakeFromNib() {
    NFBTagCell::awakeFromNib();
    layer()->setBorderWidth(0);
}

pf::UICollectionView::CellFactory OVCustomTagCell::prototype() {
    return [] {
        auto views = pf::UINib("NFBTagCell", makeCell).instantiate();
        return std::static_pointer_cast<pf::UICollectionViewCell>(views.front());
    };
}
