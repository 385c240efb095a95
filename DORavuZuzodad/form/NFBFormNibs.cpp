#include "DORavuZuzodad/form/NFBFormNibs.hpp"

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "DORavuZuzodad/form/NFBHeaderSection.hpp"
#include "DORavuZuzodad/form/NFBSection.hpp"
#include "platform/ui/core/Selector.hpp"

namespace nfb {

namespace {

// The header: a row of [image, title over subtitle, elastic space, accessory text and button]
// below the top space (upperConstraint) and between the two margins.
std::vector<std::shared_ptr<pf::UIView>> makeHeaderSection(const std::shared_ptr<pf::UIResponder>&) {
    auto header = pf::UIView::make<NFBHeaderSection>(pf::Rect(0, 0, 320, 60));
    const auto& content = header->contentView();

    auto row = pf::UIView::make<pf::UIStackView>();
    row->setAxis(pf::UILayoutConstraintAxis::horizontal);
    row->setAlignment(pf::UIStackViewAlignment::bottom);
    row->setSpacing(8);
    row->setTranslatesAutoresizingMaskIntoConstraints(false);

    auto image = pf::UIView::make<pf::UIImageView>();
    auto imageWidth = image->widthAnchor().constraint(24.0);
    auto imageHeight = image->heightAnchor().constraint(24.0);
    image->addConstraint(imageWidth);
    image->addConstraint(imageHeight);

    auto texts = pf::UIView::make<pf::UIStackView>();
    texts->setAxis(pf::UILayoutConstraintAxis::vertical);
    texts->setSpacing(2);
    auto title = pf::UIView::make<pf::UILabel>();
    title->setNumberOfLines(0);
    auto subtitle = pf::UIView::make<pf::UILabel>();
    subtitle->setNumberOfLines(0);
    texts->addArrangedSubview(title);
    texts->addArrangedSubview(subtitle);

    auto elastic = pf::UIView::make();
    auto accessory = pf::UIView::make<pf::UIStackView>();
    accessory->setAxis(pf::UILayoutConstraintAxis::horizontal);
    accessory->setSpacing(4);
    auto accessoryLabel = pf::UIView::make<pf::UILabel>();
    auto accessoryButton = pf::UIView::make<pf::UIButton>(pf::UIButton::ButtonType::system);
    accessory->addArrangedSubview(accessoryLabel);
    accessory->addArrangedSubview(accessoryButton);
    accessoryButton->addTarget(header, PF_SELECTOR(NFBHeaderSection, accessoryButtonPressed),
                               pf::UIControlEvents::touchUpInside);

    for (const auto& part : std::vector<std::shared_ptr<pf::UIView>>{image, texts, elastic, accessory}) {
        row->addArrangedSubview(part);
    }
    content->addSubview(row);
    auto upper = row->topAnchor().constraint(content->topAnchor(), NFBHeaderSection::kFirstSectionTopSpace);
    auto left = row->leadingAnchor().constraint(content->leadingAnchor(), 15);
    auto right = content->trailingAnchor().constraint(row->trailingAnchor(), 10);
    content->addConstraints({upper, left, right, content->bottomAnchor().constraint(row->bottomAnchor(), 6)});

    header->nkTitleLabel = title;
    header->nkSubTitleLabel = subtitle;
    header->nkImageView = image;
    header->imageConstraintWidth = imageWidth;
    header->imageConstraintHeight = imageHeight;
    header->nkAccessoryButton = accessoryButton;
    header->nkAccessoryLabel = accessoryLabel;
    header->leftConstraint = left;
    header->rightConstraint = right;
    header->accessoryStack = accessory;
    header->upperConstraint = upper;
    header->elasticView = elastic;
    return {header};
}

std::vector<std::shared_ptr<pf::UIView>> makeFooterSection(const std::shared_ptr<pf::UIResponder>&) {
    return {pf::UIView::make<pf::UITableViewHeaderFooterView>(pf::Rect(0, 0, 320, 28))};
}

}  // namespace

void registerFormResources() {
    registerLibraryNib(kNFBHeaderSectionIdentifier, makeHeaderSection);
    registerLibraryNib(kNFBFooterSectionIdentifier, makeFooterSection);
}

}  // namespace nfb
