// The cell of NFBCollectionViewRow: the row's title and subtitle above a collection view one
// tile high that shows the row's items. The cell is the collection view's data source and
// delegate (one section).
//
// Each set-up registers the tile nib, applies the tile size, the strip height (heightConstraint)
// and the spacing to a flow layout, writes "did Refresh", reloads the tiles, and queues one
// more reload and layout invalidation for a later turn (which keeps the cell until it runs).
// It follows the preferred text size by refreshing again. Tiles show their item's texts in the
// shared theme's title and subtitle looks and the image drawn with the row's image attribute.
//
// Its nibs "NFBCollectionViewTableViewCell" and "NFBCollectionViewCell" are code;
// registerNibs() puts them into the library's bundle (once per service context); host nibs of
// the same names replace them. Outlets are weak. Main thread.
#pragma once

#include <memory>

#include "DORavuZuzodad/form/NFBCell.hpp"
#include "platform/runtime/ObservationToken.hpp"
#include "platform/ui/lists/UICollectionView.hpp"
#include "platform/ui/lists/UICollectionViewDataSource.hpp"
#include "platform/ui/lists/UICollectionViewDelegate.hpp"

class NFBCollectionViewRow;
class NFBSimpleObject;

class NFBCollectionViewTableViewCell : public NFBCell,
                                       public pf::UICollectionViewDataSource,
                                       public pf::UICollectionViewDelegate {
public:
    using NFBCell::NFBCell;
    ~NFBCollectionViewTableViewCell() override;

    static void registerNibs();

    // The strip's height; required with a flow layout.
    std::weak_ptr<pf::NSLayoutConstraint> heightConstraint;
    // Required.
    std::weak_ptr<pf::UICollectionView> collectionView;

    void awakeFromNib() override;
    // A row of another class, or a nib without collection view, is a programming error.
    void setup(const std::shared_ptr<NFBRow>& row,
               const std::shared_ptr<NFBStandardTableViewController>& controller, bool isEditing) override;

    // The preferred text size changed: refresh the tiles (nothing before the first set-up).
    virtual void changeInPreferredContentSize();
    // The cell becomes the collection view's data source and delegate.
    virtual void initCollectionView();
    // The known heights (image size, layout estimate) added up with the title stack's spacing
    // between them; 0 when neither is known.
    virtual pf::CGFloat estimatedCellHeight();

    // --- data source and delegate ---
    long numberOfItemsInSection(pf::UICollectionView& collectionView, long section) override;
    std::shared_ptr<pf::UICollectionViewCell> cellForItemAt(pf::UICollectionView& collectionView,
                                                            const pf::IndexPath& indexPath) override;
    void didSelectItemAt(pf::UICollectionView& collectionView, const pf::IndexPath& indexPath) override;

private:
    void refreshCollectionView();
    std::shared_ptr<NFBCollectionViewRow> collectionRow() const;
    std::shared_ptr<NFBSimpleObject> objectAtIndexPath(const pf::IndexPath& indexPath) const;
    std::shared_ptr<pf::UICollectionView> requiredCollectionView() const;

    pf::ObservationToken m_contentSizeToken;
};
