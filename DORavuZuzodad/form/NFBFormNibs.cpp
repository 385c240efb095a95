/*
 * Builds the form's section header and footer views in code and hands the two factories to
 * registerLibraryNib under their identifiers. The header factory assembles stacks and controls,
 * pins them in the content view, then connects them to the header's outlets. Its margins are only
 * starting values, since NFBHeaderSection::setup() writes the top and side ones again through the
 * constraints kept in those outlets.
 */
#include "DORavuZuzodad/form/NFBFormNibs.hpp"

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "DORavuZuzodad/form/NFBHeaderSection.hpp"
#include "DORavuZuzodad/form/NFBNibBuilding.hpp"
#include "DORavuZuzodad/form/NFBSection.hpp"
#include "platform/ui/core/Selector.hpp"

namespace nfb {

namespace {

// The header: a row of [image, title over subtitle, elastic space, accessory text and button]
// below the top space (upperConstraint) and between the two margins.
std::vector<std::shared_ptr<pf::UIView>> makeHeaderSection(const std::shared_ptr<pf::UIResponder>&) {
    auto header = pf::UIView::make<NFBHeaderSection>(pf::Rect(0, 0, 320, 60));
    const auto& content = header->contentView();

    auto row = makeStack(pf::UILayoutConstraintAxis::horizontal, 8, pf::UIStackViewAlignment::bottom);
    const auto image = makeSizedImageView(24);
    const auto texts = makeTitleStack();

    // A bare view has no width of its own, so it can take up the slack and push the accessory to
    // the trailing edge.
    auto elastic = pf::UIView::make();
    auto accessory = makeStack(pf::UILayoutConstraintAxis::horizontal, 4);
    auto accessoryLabel = pf::UIView::make<pf::UILabel>();
    auto accessoryButton = pf::UIView::make<pf::UIButton>(pf::UIButton::ButtonType::system);
    accessory->addArrangedSubview(accessoryLabel);
    accessory->addArrangedSubview(accessoryButton);
    accessoryButton->addTarget(header, PF_SELECTOR(NFBHeaderSection, accessoryButtonPressed),
                               pf::UIControlEvents::touchUpInside);

    for (const auto& part :
         std::vector<std::shared_ptr<pf::UIView>>{image.view, texts.stack, elastic, accessory}) {
        row->addArrangedSubview(part);
    }
    // The insets run top, left, bottom, right: 33, 15, 6, 10. No outlet keeps the bottom pin, so
    // the 6 stays for the header's whole life.
    const auto pins = pinInside(
        *content, row,
        pf::EdgeInsets{NFBHeaderSection::kFirstSectionTopSpace, kNibLeadingMargin, 6, kNibTrailingMargin});

    header->nkTitleLabel = texts.title;
    header->nkSubTitleLabel = texts.subtitle;
    header->nkImageView = image.view;
    header->imageConstraintWidth = image.width;
    header->imageConstraintHeight = image.height;
    header->nkAccessoryButton = accessoryButton;
    header->nkAccessoryLabel = accessoryLabel;
    header->leftConstraint = pins.left;
    header->rightConstraint = pins.right;
    header->accessoryStack = accessory;
    // Required, like accessoryStack above: setup() calls pf::fatal when either outlet is empty.
    header->upperConstraint = pins.top;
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
