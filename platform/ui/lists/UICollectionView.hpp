// A scrolling collection of items in sections, with supplementary views such as section
// headers, placed by a layout object (a flow layout by default).
//
// Viewport model. The layout places every element; only the elements whose frames meet the
// bounds have views, so a collection of any length materialises a screenful. Views are made
// and dropped at every change of the offset (the user's drag, its coasting, the wheel,
// scrollToItem and setContentOffset all set it through setContentOffset), on layout, and
// before every query when the bounds moved since. A cell leaving the bounds gets
// didEndDisplaying and, when it came from dequeue…, returns to its reuse queue; a
// supplementary view goes back to the queue of the kind it was dequeued for; views the data
// source made itself are dropped. A self-sizing layout is prepared again once new cells are
// made, so that their own sizes count.
//
// The first query or layout loads the data; reloadData drops every view and shows the
// viewport afresh. An invalidated layout is prepared again on the next layout or query,
// without configuring cells again; so is a layout whose shouldInvalidateLayout asks for it
// after a scroll (pinned headers).
//
// The data source and delegate are weak (a flow delegate is the delegate, when it is one);
// the collection owns its layout, cells, supplementary views and queues. Main thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/runtime/Error.hpp"
#include "platform/ui/core/UIScrollView.hpp"
#include "platform/ui/lists/ListTypes.hpp"
#include "platform/ui/lists/UICollectionReusableView.hpp"
#include "platform/ui/lists/UICollectionViewCell.hpp"
#include "platform/ui/lists/UICollectionViewDataSource.hpp"
#include "platform/ui/lists/UICollectionViewDelegate.hpp"
#include "platform/ui/lists/UICollectionViewFlowLayout.hpp"
#include "platform/ui/lists/UICollectionViewLayout.hpp"
#include "platform/ui/lists/UINib.hpp"

namespace pf {

class UICollectionView : public UIScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<UICollectionViewCell>()>;
    using SupplementaryFactory = std::function<std::shared_ptr<UICollectionReusableView>()>;

    // init(frame:collectionViewLayout:); a null layout is a new flow layout.
    explicit UICollectionView(const Rect& frame = Rect::zero(),
                              std::shared_ptr<UICollectionViewLayout> layout = nullptr);
    ~UICollectionView() override;

    const std::shared_ptr<UICollectionViewLayout>& collectionViewLayout() const { return m_layout; }
    void setCollectionViewLayout(std::shared_ptr<UICollectionViewLayout> layout, bool animated = false);
    // The layout as a flow layout, when it is one.
    std::shared_ptr<UICollectionViewFlowLayout> flowLayout() const;

    std::shared_ptr<UICollectionViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(const std::shared_ptr<UICollectionViewDataSource>& dataSource);
    std::shared_ptr<UICollectionViewDelegate> delegate() const { return m_delegate.lock(); }
    // Also the scroll-view delegate.
    void setDelegate(const std::shared_ptr<UICollectionViewDelegate>& delegate);

    // --- registration (again replaces) ---
    void registerCell(const std::string& reuseIdentifier, CellFactory factory);
    template <class T>
    void registerClass(const std::string& reuseIdentifier) {
        static_assert(std::is_base_of_v<UICollectionViewCell, T>);
        registerCell(reuseIdentifier, [] { return std::make_shared<T>(); });
    }
    // The nib's first top-level view must be a cell.
    void registerNib(const UINib& nib, const std::string& reuseIdentifier);
    void registerSupplementary(const std::string& kind, const std::string& reuseIdentifier,
                               SupplementaryFactory factory);
    template <class T>
    void registerSupplementaryClass(const std::string& kind, const std::string& reuseIdentifier) {
        static_assert(std::is_base_of_v<UICollectionReusableView, T>);
        registerSupplementary(kind, reuseIdentifier, [] { return std::make_shared<T>(); });
    }
    void registerSupplementaryNib(const UINib& nib, const std::string& kind,
                                  const std::string& reuseIdentifier);

    // --- dequeue (an unregistered id is a programming error) ---
    std::shared_ptr<UICollectionViewCell> dequeueReusableCell(const std::string& reuseIdentifier,
                                                              const IndexPath& indexPath);
    template <class T>
    std::shared_ptr<T> dequeueReusableCell(const std::string& reuseIdentifier, const IndexPath& indexPath) {
        auto cell = std::dynamic_pointer_cast<T>(dequeueReusableCell(reuseIdentifier, indexPath));
        if (!cell) {
            fatal("UICollectionView: the cell registered as \"" + reuseIdentifier +
                  "\" is not of the expected class");
        }
        return cell;
    }
    std::shared_ptr<UICollectionReusableView> dequeueReusableSupplementaryView(
        const std::string& kind, const std::string& reuseIdentifier, const IndexPath& indexPath);

    // --- queries ---
    long numberOfSections();
    long numberOfItems(long section);
    std::shared_ptr<UICollectionViewCell> cellForItem(const IndexPath& indexPath);
    // In index-path order.
    std::vector<std::shared_ptr<UICollectionViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleItems();
    std::optional<IndexPath> indexPath(const UICollectionViewCell& cell);
    std::shared_ptr<UICollectionReusableView> supplementaryView(const std::string& kind,
                                                                const IndexPath& indexPath);
    std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForItem(const IndexPath& indexPath);

    // --- selection ---
    bool allowsSelection = true;
    bool allowsMultipleSelection = false;
    // Programmatic: tells the delegate nothing.
    void selectItem(const std::optional<IndexPath>& indexPath, bool animated,
                    UICollectionViewScrollPosition position = UICollectionViewScrollPosition::none);
    void deselectItem(const IndexPath& indexPath, bool animated);
    std::vector<IndexPath> indexPathsForSelectedItems() const {
        return {m_selected.begin(), m_selected.end()};
    }

    // --- loading and layout ---
    void reloadData();
    int reloadDataCount() const { return m_reloadDataCount; }
    // Places the elements again when the layout was invalidated.
    void layoutIfNeededForLayout();

    // --- scrolling ---
    // Shows what comes into view at once when the data is loaded.
    void setContentOffset(Point offset, bool animated = false) override;
    // centredHorizontally / centredVertically: the item's centre in the middle; top, bottom,
    // left, right: that edge at the viewport's edge; none: the least change. Clamped.
    void scrollToItem(const IndexPath& indexPath, UICollectionViewScrollPosition position, bool animated);

    std::shared_ptr<UIView> backgroundView;

    // The user taps an item (used by the test driver): highlight on, highlight off, the
    // selection (the previous one cleared unless multiple), then didSelectItemAt. False when
    // the item has no cell, selection is off or the delegate refuses.
    bool userTapItem(const IndexPath& indexPath);

    void layoutSubviews() override;
    // A finger lifting inside a cell it touched taps the cell's item, as userTapItem does.
    void touchesEnded(const TouchSet& touches) override;

private:
    void loadIfNeeded();
    void dropAll();
    // Prepares the layout and shows the viewport, again while self-sizing cells are new.
    void applyLayout();
    void prepareLayout();
    // Makes, places and drops views for the viewport; true when it made a cell.
    bool tile();
    void enqueue(const std::shared_ptr<UICollectionReusableView>& view);
    bool isValid(const IndexPath& indexPath) const;

    std::shared_ptr<UICollectionViewLayout> m_layout;
    std::weak_ptr<UICollectionViewDataSource> m_dataSource;
    std::weak_ptr<UICollectionViewDelegate> m_delegate;

    std::map<std::string, CellFactory> m_cellFactories;
    std::map<std::pair<std::string, std::string>, SupplementaryFactory> m_supplementaryFactories;
    std::map<std::string, std::vector<std::shared_ptr<UICollectionReusableView>>> m_queues;

    bool m_loaded = false;
    std::vector<long> m_counts;
    std::map<IndexPath, std::shared_ptr<UICollectionViewCell>> m_cells;
    std::map<std::pair<std::string, IndexPath>, std::shared_ptr<UICollectionReusableView>> m_supplements;
    std::set<IndexPath> m_selected;
    Rect m_laidOutBounds;
    std::optional<Rect> m_tiledBounds;
    int m_reloadDataCount = 0;
    bool m_applying = false;
};

}  // namespace pf
