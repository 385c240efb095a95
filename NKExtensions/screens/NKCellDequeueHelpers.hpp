// Dequeuing a base cell for an NKRowObject: free functions in `nk` standing for members added
// to UITableView and UICollectionView. Each dequeues the cell registered under the row's
// `cellIdentifier` ("Cell" when it has none), binds the row to it with the cell's setup, calls
// the row's display block once with the cell, and returns it. A cell registered under that
// identifier that is not of the base class (or derived from it) is a programming error.
// Main thread.
#pragma once

#include <memory>

#include "NKExtensions/screens/NKCollectionViewCell.hpp"
#include "NKExtensions/screens/NKRowObject.hpp"
#include "NKExtensions/screens/NKTableViewCell.hpp"
#include "platform/ui/lists/UICollectionView.hpp"
#include "platform/ui/lists/UITableView.hpp"

namespace nk {

std::shared_ptr<NKTableViewCell> dequeueAndSetupCell(pf::UITableView& tableView,
                                                     const std::shared_ptr<pf::UIViewController>& controller,
                                                     const std::shared_ptr<NKRowObject>& row,
                                                     const pf::IndexPath& forIndexPath);

std::shared_ptr<NKCollectionViewCell> dequeueAnSetupCellWithRow(
    pf::UICollectionView& collectionView, const std::shared_ptr<pf::UIViewController>& controller,
    const std::shared_ptr<NKRowObject>& row, const pf::IndexPath& forIndexPath);

}  // namespace nk
