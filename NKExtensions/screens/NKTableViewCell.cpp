/*
 * Fills a table cell from a row description and tells callers whether a row differs from the one
 * last recorded. `setup` writes only to the outlets that are present; `needRefresh` keeps its own
 * record, which `setup` does not touch.
 */
#include "NKExtensions/screens/NKTableViewCell.hpp"

#include "NKExtensions/ui/UIImageViewHelpers.hpp"
#include "NKExtensions/ui/UILabelHelpers.hpp"
#include "platform/runtime/Error.hpp"

void NKTableViewCell::setup(const std::shared_ptr<NKRowObject>& row,
                            const std::shared_ptr<pf::UIViewController>& controller) {
    pf::precondition(row != nullptr, "NKTableViewCell::setup needs a row");
    setParentController(controller);
    if (m_titleLabel) {
        nk::setNkText(*m_titleLabel, row->title);
    }
    if (m_subTitleLabel) {
        nk::setNkText(*m_subTitleLabel, row->subtitle);
    }
    if (m_imageView) {
        nk::setNkImage(*m_imageView, row->image);
        // The row's own image is set first, so the remote load starts after it.
        if (row->imageUrl) {
            nk::nkLoad(*m_imageView, row->imageUrl);
        }
    }
    // An empty accessory compares unequal, so a row with neither callback nor disclosure indicator
    // is not selectable.
    const bool selectable = row->selectionBlock || row->cellDisclosureIndicator ==
                                                       pf::UITableViewCellAccessoryType::disclosureIndicator;
    setSelectionStyle(selectable ? pf::UITableViewCellSelectionStyle::default_
                                 : pf::UITableViewCellSelectionStyle::none);
    if (row->cellDisclosureIndicator) {
        setAccessoryType(*row->cellDisclosureIndicator);
    }
}

bool NKTableViewCell::needRefresh(const std::shared_ptr<NKRowObject>& row) {
    pf::precondition(row != nullptr, "NKTableViewCell::needRefresh needs a row");
    if (currentAssociatedRow && currentAssociatedRow->rowId == row->rowId) {
        return false;
    }
    // Recording the row here makes a second call with the same row return false.
    currentAssociatedRow = row;
    return true;
}
