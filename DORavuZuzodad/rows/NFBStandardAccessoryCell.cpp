/*
 * Builds the accessory cell's nib in code and fills its three extra labels at set-up. The nib
 * function makes the labels and connects them to the outlets that setup() later writes to.
 * registerNib() has to run before a table asks for the cell by its identifier, which the row's
 * constructor sees to.
 */
#include "DORavuZuzodad/rows/NFBStandardAccessoryCell.hpp"

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "DORavuZuzodad/form/NFBNibBuilding.hpp"
#include "DORavuZuzodad/form/NFBStandardTableViewController.hpp"
#include "DORavuZuzodad/rows/NFBRowCellLayout.hpp"
#include "DORavuZuzodad/rows/NFBStandardAccessoryRow.hpp"
#include "NKExtensions/ui/UILabelHelpers.hpp"

namespace {

// [image, title header over title over subtitle, space, accessory title over accessory
// subtitle (right-aligned)].
std::vector<std::shared_ptr<pf::UIView>> makeStandardAccessoryCell(const std::shared_ptr<pf::UIResponder>&) {
    auto cell = pf::UIView::make<NFBStandardAccessoryCell>();
    // Trailing alignment lines both texts up on the right edge when their widths differ.
    auto accessories =
        nfb::makeStack(pf::UILayoutConstraintAxis::vertical, 2, pf::UIStackViewAlignment::trailing);
    auto accessoryTitle = pf::UIView::make<pf::UILabel>();
    auto accessorySubtitle = pf::UIView::make<pf::UILabel>();
    accessories->addArrangedSubview(accessoryTitle);
    accessories->addArrangedSubview(accessorySubtitle);

    const auto parts = nfb::layOutRowCell(*cell, {accessories});
    auto header = pf::UIView::make<pf::UILabel>();
    // The layout function has already filled this stack with title, subtitle and validation
    // message, so index 0 puts the header above them.
    parts.texts->insertArrangedSubview(header, 0);

    cell->titleHeaderLabel = header;
    cell->accessoryTitleLabel = accessoryTitle;
    cell->accessorySubtitleLabel = accessorySubtitle;
    return {cell};
}

}  // namespace

NFBStandardAccessoryCell::NFBStandardAccessoryCell(pf::UITableViewCellStyle style,
                                                   std::optional<std::string> reuseIdentifier)
    : NFBCell(style, std::move(reuseIdentifier)) {}

NFBStandardAccessoryCell::NFBStandardAccessoryCell(const pf::Rect& frame) : NFBCell(frame) {}

NFBStandardAccessoryCell::~NFBStandardAccessoryCell() = default;

void NFBStandardAccessoryCell::registerNib() {
    nfb::registerLibraryNib(kNFBStandardAccessoryCellIdentifier, makeStandardAccessoryCell);
}

void NFBStandardAccessoryCell::setup(const std::shared_ptr<NFBRow>& row,
                                     const std::shared_ptr<NFBStandardTableViewController>& controller,
                                     bool isEditing) {
    NFBCell::setup(row, controller, isEditing);
    auto* accessoryRow = dynamic_cast<NFBStandardAccessoryRow*>(row.get());
    if (accessoryRow == nullptr) {
        return;
    }
    // Without a controller there is no searched text, and the labels are formatted with no
    // highlight.
    const std::optional<std::string> highlighted =
        controller ? controller->textToBeHiglightedInCell() : std::nullopt;
    // The row must have its theme by now, as it is dereferenced here.
    const auto& theme = *accessoryRow->theme;
    auto show = [&](const std::shared_ptr<pf::UILabel>& label, const std::optional<std::string>& text,
                    const NFBTextAttribute& attribute) {
        if (!label) {
            return;
        }
        // A missing text is passed on as nullopt instead of being skipped: table cells are reused,
        // and the label would otherwise keep the text of the row shown before.
        nk::setNkAttributedText(
            *label, text ? std::optional(nfb::formatText(*text, attribute, highlighted)) : std::nullopt);
    };
    show(titleHeaderLabel, accessoryRow->titleHeader, *theme.titleHeaderTextAttribute);
    show(accessoryTitleLabel, accessoryRow->accessoryTitle, *theme.accessoryTitleTextAttribute);
    show(accessorySubtitleLabel, accessoryRow->accessorySubtitle, *theme.accessorySubtitleTextAttribute);
}
