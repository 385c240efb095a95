// Forward declarations of pf_ui_lists' classes.
#pragma once

namespace pf {

// Names the list classes without defining them, so that a header which only holds pointers or
// references to them need not include their full definitions.
class UINib;
class UITableView;
class UITableViewCell;
class UITableViewHeaderFooterView;
class UITableViewDataSource;
class UITableViewDelegate;
class UIContextualAction;
class UISwipeActionsConfiguration;
class UICollectionView;
class UICollectionViewCell;
class UICollectionReusableView;
class UICollectionViewDataSource;
class UICollectionViewDelegate;
class UICollectionViewDelegateFlowLayout;
class UICollectionViewLayout;
class UICollectionViewFlowLayout;
class UICollectionViewLayoutAttributes;

}  // namespace pf
