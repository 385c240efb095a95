/*
 * Both functions take the same path: the row supplies the reuse identifier, the list returns a
 * cell for the index path, the cell's own setup binds the row, and then the row's display block
 * gets the cell. The block comes last so that whatever it changes on the cell is not overwritten
 * by setup.
 */
#include "NKExtensions/screens/NKCellDequeueHelpers.hpp"

#include "platform/runtime/Error.hpp"

namespace nk {

namespace {

std::string identifierOf(const NKRowObject& row) {
    return row.cellIdentifier.value_or(NKRowObject::kDefaultCellIdentifier);
}

}  // namespace

std::shared_ptr<NKTableViewCell> dequeueAndSetupCell(pf::UITableView& tableView,
                                                     const std::shared_ptr<pf::UIViewController>& controller,
                                                     const std::shared_ptr<NKRowObject>& row,
                                                     const pf::IndexPath& forIndexPath) {
    pf::precondition(row != nullptr, "dequeueAndSetupCell needs a row");
    auto cell = tableView.dequeueReusableCell<NKTableViewCell>(identifierOf(*row), forIndexPath);
    cell->setup(row, controller);
    if (row->cellDisplayBlock) {
        // The any holds the static pointer type of `cell`, not its run-time class, so a block
        // any_casts to the base cell pointer and downcasts from there.
        row->cellDisplayBlock(std::any(cell));
    }
    return cell;
}

std::shared_ptr<NKCollectionViewCell> dequeueAnSetupCellWithRow(
    pf::UICollectionView& collectionView, const std::shared_ptr<pf::UIViewController>& controller,
    const std::shared_ptr<NKRowObject>& row, const pf::IndexPath& forIndexPath) {
    pf::precondition(row != nullptr, "dequeueAnSetupCellWithRow needs a row");
    auto cell = collectionView.dequeueReusableCell<NKCollectionViewCell>(identifierOf(*row), forIndexPath);
    cell->setup(row, controller);
    if (row->cellDisplayBlock) {
        // The any holds a collection cell pointer here, so a block used for both kinds of list
        // must tell the two types apart.
        row->cellDisplayBlock(std::any(cell));
    }
    return cell;
}

}  // namespace nk
