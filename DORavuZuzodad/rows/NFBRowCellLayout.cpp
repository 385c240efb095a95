#include "DORavuZuzodad/rows/NFBRowCellLayout.hpp"

#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/controls/UILabel.hpp"

namespace nfb {

NFBRowCellParts layOutRowCell(NFBCell& cell, const std::vector<std::shared_ptr<pf::UIView>>& trailing) {
    const auto& content = cell.contentView();
    auto row = pf::UIView::make<pf::UIStackView>();
    row->setAxis(pf::UILayoutConstraintAxis::horizontal);
    row->setAlignment(pf::UIStackViewAlignment::center);
    row->setSpacing(8);
    row->setTranslatesAutoresizingMaskIntoConstraints(false);

    auto image = pf::UIView::make<pf::UIImageView>();
    auto width = image->widthAnchor().constraint(30.0);
    auto height = image->heightAnchor().constraint(30.0);
    image->addConstraints({width, height});

    auto texts = pf::UIView::make<pf::UIStackView>();
    texts->setAxis(pf::UILayoutConstraintAxis::vertical);
    texts->setSpacing(2);
    auto title = pf::UIView::make<pf::UILabel>();
    title->setNumberOfLines(0);
    auto subtitle = pf::UIView::make<pf::UILabel>();
    subtitle->setNumberOfLines(0);
    auto error = pf::UIView::make<pf::UILabel>();
    for (const auto& label : {title, subtitle, error}) {
        texts->addArrangedSubview(label);
    }
    row->addArrangedSubview(image);
    row->addArrangedSubview(texts);
    if (!trailing.empty()) {
        // A plain view has no size of its own, so the stack gives it the spare width.
        row->addArrangedSubview(pf::UIView::make());
        for (const auto& view : trailing) {
            row->addArrangedSubview(view);
        }
    }
    content->addSubview(row);

    auto left = row->leadingAnchor().constraint(content->leadingAnchor(), 15);
    auto right = content->trailingAnchor().constraint(row->trailingAnchor(), 10);
    content->addConstraints({left, right, row->topAnchor().constraint(content->topAnchor(), 4),
                             content->bottomAnchor().constraint(row->bottomAnchor(), 4)});

    cell.nkTitleLabel = title;
    cell.nkSubTitleLabel = subtitle;
    cell.nkImageView = image;
    cell.errorLabel = error;
    cell.leftContentConstraint = left;
    cell.rightContentConstraint = right;
    cell.imageConstraintWidth = width;
    cell.imageConstraintHeight = height;
    return {row, texts};
}

}  // namespace nfb
