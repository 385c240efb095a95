// A scrolling list of rows in sections, with section headers and footers and a table header
// and footer view.
//
// Viewport model. The table keeps one height per row, section header and footer. A row's
// height is the delegate's heightForRowAt, else `rowHeight`; when that is
// UITableViewAutomaticDimension the row is measured once its cell is configured (the content
// view's fitting height at the table's width, from its constraints and text metrics; a cell
// whose constraints decide nothing keeps its own frame height). Until then the row counts
// with its estimate (delegate, else `estimatedRowHeight`, else 44). `contentSize` is the sum.
// The visible rows are those whose rectangles meet [offset, offset + height]; only they have
// cells, so a table of any length materialises a screenful. A cell leaving the screen gets
// didEndDisplaying and, when it came from dequeue…, returns to its reuse queue; cells the data
// source made itself are dropped.
//
// Tiling runs at every change of the offset once the data is loaded (the user's drag, its
// coasting, the wheel, scrollRectToVisible, scrollToRow and setContentOffset all set it
// through setContentOffset), on layout, and before every query when the bounds moved since
// the last tiling. The first query or layout loads the data; reloadData reloads at once and keeps the offset
// unless it no longer fits. reloadRows re-asks only the rows on screen; beginUpdates /
// endUpdates re-read the heights and re-measure the visible rows with their cells, moving
// them inside the animation block that is running, if any.
//
// The data source and delegate are weak; the table owns its visible cells, header and footer
// views and its reuse queues. Main thread.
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
#include "platform/runtime/SpareMapNodes.hpp"
#include "platform/ui/core/UIScrollView.hpp"
#include "platform/ui/lists/ListTypes.hpp"
#include "platform/ui/lists/UINib.hpp"
#include "platform/ui/lists/UISwipeActionsConfiguration.hpp"
#include "platform/ui/lists/UITableViewCell.hpp"
#include "platform/ui/lists/UITableViewDataSource.hpp"
#include "platform/ui/lists/UITableViewDelegate.hpp"
#include "platform/ui/lists/UITableViewHeaderFooterView.hpp"

namespace pf {

class UITableView : public UIScrollView {
public:
    static constexpr CGFloat kDefaultRowHeight = 44;
    static constexpr CGFloat kTitleHeaderHeight = 28;

    using CellFactory = std::function<std::shared_ptr<UITableViewCell>(const std::string& reuseIdentifier)>;
    using HeaderFooterFactory =
        std::function<std::shared_ptr<UITableViewHeaderFooterView>(const std::string& reuseIdentifier)>;

    explicit UITableView(const Rect& frame = Rect::zero(), UITableViewStyle style = UITableViewStyle::plain);
    ~UITableView() override;

    UITableViewStyle style() const { return m_style; }

    std::shared_ptr<UITableViewDataSource> dataSource() const { return m_dataSource.lock(); }
    // The data is loaded again on the next query or layout.
    void setDataSource(const std::shared_ptr<UITableViewDataSource>& dataSource);
    std::shared_ptr<UITableViewDelegate> delegate() const { return m_delegate.lock(); }
    // Also the scroll-view delegate.
    void setDelegate(const std::shared_ptr<UITableViewDelegate>& delegate);

    // --- registration (registering an id again replaces its factory) ---
    void registerCell(const std::string& reuseIdentifier, CellFactory factory);
    // register(_:forCellReuseIdentifier:) with a class: T(style, reuseIdentifier) when T has
    // that constructor, else T().
    template <class T>
    void registerClass(const std::string& reuseIdentifier) {
        static_assert(std::is_base_of_v<UITableViewCell, T>);
        registerCell(reuseIdentifier, [](const std::string& id) -> std::shared_ptr<UITableViewCell> {
            if constexpr (std::is_constructible_v<T, UITableViewCellStyle, std::optional<std::string>>) {
                return std::make_shared<T>(UITableViewCellStyle::default_, id);
            } else {
                return std::make_shared<T>();
            }
        });
    }
    // The nib's first top-level view must be a cell.
    void registerNib(const UINib& nib, const std::string& reuseIdentifier);
    void registerHeaderFooter(const std::string& reuseIdentifier, HeaderFooterFactory factory);
    template <class T>
    void registerHeaderFooterClass(const std::string& reuseIdentifier) {
        static_assert(std::is_base_of_v<UITableViewHeaderFooterView, T>);
        registerHeaderFooter(reuseIdentifier,
                             [](const std::string& id) -> std::shared_ptr<UITableViewHeaderFooterView> {
                                 if constexpr (std::is_constructible_v<T, std::optional<std::string>>) {
                                     return std::make_shared<T>(std::optional<std::string>(id));
                                 } else {
                                     return std::make_shared<T>();
                                 }
                             });
    }
    void registerHeaderFooterNib(const UINib& nib, const std::string& reuseIdentifier);

    // --- dequeue ---
    // A queued cell after its prepareForReuse, else a new one from the registration; an
    // unregistered id is a programming error.
    std::shared_ptr<UITableViewCell> dequeueReusableCell(const std::string& reuseIdentifier,
                                                         const IndexPath& indexPath);
    // The same without an index path; none when the id is unregistered and nothing is queued.
    std::shared_ptr<UITableViewCell> dequeueReusableCell(const std::string& reuseIdentifier);
    // The typed form: a cell of another class is a programming error.
    template <class T>
    std::shared_ptr<T> dequeueReusableCell(const std::string& reuseIdentifier, const IndexPath& indexPath) {
        auto cell = std::dynamic_pointer_cast<T>(dequeueReusableCell(reuseIdentifier, indexPath));
        if (!cell) {
            fatal("UITableView: the cell registered as \"" + reuseIdentifier +
                  "\" is not of the expected class");
        }
        return cell;
    }
    // None when the id is unregistered.
    std::shared_ptr<UITableViewHeaderFooterView> dequeueReusableHeaderFooterView(
        const std::string& reuseIdentifier);
    // How many cells of `reuseIdentifier` wait in the queue.
    std::size_t queuedCellCount(const std::string& reuseIdentifier) const;

    // --- queries ---
    long numberOfSections();
    long numberOfRows(long section);
    // The visible cell of a row, else none.
    std::shared_ptr<UITableViewCell> cellForRow(const IndexPath& indexPath);
    // In index-path order.
    std::vector<std::shared_ptr<UITableViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleRows();
    std::optional<IndexPath> indexPath(const UITableViewCell& cell);
    std::optional<IndexPath> indexPathForRow(Point point);
    std::shared_ptr<UIView> headerView(long section);
    std::shared_ptr<UIView> footerView(long section);
    Rect rectForRow(const IndexPath& indexPath);
    Rect rectForHeader(long section);
    Rect rectForFooter(long section);
    Rect rectForSection(long section);

    // --- selection ---
    bool allowsSelection = true;
    bool allowsMultipleSelection = false;
    // Programmatic: tells the delegate nothing.
    void selectRow(const std::optional<IndexPath>& indexPath, bool animated,
                   UITableViewScrollPosition position = UITableViewScrollPosition::none);
    void deselectRow(const IndexPath& indexPath, bool animated);
    std::optional<IndexPath> indexPathForSelectedRow() const;
    std::vector<IndexPath> indexPathsForSelectedRows() const;

    // --- reloads ---
    void reloadData();
    void reloadRows(const std::vector<IndexPath>& indexPaths, UITableViewRowAnimation animation);
    void beginUpdates();
    void endUpdates();
    int beginUpdatesCount() const { return m_beginUpdatesCount; }
    int endUpdatesCount() const { return m_endUpdatesCount; }
    int reloadDataCount() const { return m_reloadDataCount; }

    // --- scrolling ---
    // Tiles at once when the data is loaded; before that, the first query or layout tiles at
    // the new offset.
    void setContentOffset(Point offset, bool animated = false) override;
    // top: the row's top at the top; bottom and middle likewise; none: the least change that
    // shows the row (no change when it is fully shown).
    void scrollToRow(const IndexPath& indexPath, UITableViewScrollPosition position, bool animated);

    // --- heights ---
    CGFloat rowHeight = UITableViewAutomaticDimension;
    CGFloat estimatedRowHeight = UITableViewAutomaticDimension;
    CGFloat sectionHeaderHeight = UITableViewAutomaticDimension;
    CGFloat sectionFooterHeight = UITableViewAutomaticDimension;
    CGFloat estimatedSectionHeaderHeight = UITableViewAutomaticDimension;
    CGFloat estimatedSectionFooterHeight = UITableViewAutomaticDimension;

    // --- appearance ---
    UITableViewCellSeparatorStyle separatorStyle = UITableViewCellSeparatorStyle::singleLine;
    std::optional<UIColor> separatorColor;
    EdgeInsets separatorInset{0, 15, 0, 0};
    const std::shared_ptr<UIView>& backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<UIView> view);
    // The view above the first section; its frame height is read on assignment.
    const std::shared_ptr<UIView>& tableHeaderView() const { return m_tableHeaderView; }
    void setTableHeaderView(std::shared_ptr<UIView> view);
    // The view below the last section; its frame height is read on assignment.
    const std::shared_ptr<UIView>& tableFooterView() const { return m_tableFooterView; }
    void setTableFooterView(std::shared_ptr<UIView> view);

    // The delegate's swipe actions for a row (none when it gives none).
    std::shared_ptr<UISwipeActionsConfiguration> swipeActionsConfiguration(const IndexPath& indexPath,
                                                                           bool leading);

    // The user taps a row (used by the test driver): highlight on and off, the previous
    // selection cleared (or, with multiple selection, a selected row deselected), then the
    // selection and didSelectRowAt. False when the row is not on screen or selection is off.
    bool userTapRow(const IndexPath& indexPath);

    void layoutSubviews() override;
    // A finger lifting inside a cell it touched taps the cell's row, as userTapRow does.
    void touchesEnded(const TouchSet& touches) override;

private:
    struct SectionGeometry {
        CGFloat top = 0;
        CGFloat headerHeight = 0;
        bool headerMeasured = true;
        std::vector<CGFloat> rowHeights;
        std::vector<CGFloat> rowTops;
        std::vector<bool> rowAutomatic;
        std::vector<bool> rowMeasured;
        CGFloat footerTop = 0;
        CGFloat footerHeight = 0;
        bool footerMeasured = true;
        CGFloat bottom = 0;
    };
    enum class Supplement { header, footer };

    void loadIfNeeded();
    void tileIfNeeded();
    void rebuildGeometry();
    void readRowHeight(const IndexPath& indexPath, SectionGeometry& section, bool keepMeasured);
    void readSupplementHeight(long section, Supplement kind, SectionGeometry& geometry);
    void recomputePositions();
    void tile();
    void placeVisible();
    bool isValid(const IndexPath& indexPath) const;
    std::shared_ptr<UITableViewCell> makeCell(const IndexPath& indexPath);
    CGFloat measureCell(UITableViewCell& cell);
    CGFloat measureSupplement(UIView& view);
    std::shared_ptr<UIView> makeSupplement(long section, Supplement kind);
    void endDisplaying(const IndexPath& indexPath, const std::shared_ptr<UITableViewCell>& cell, bool tell);
    void endDisplayingSupplement(long section, Supplement kind, const std::shared_ptr<UIView>& view,
                                 bool tell);
    void dropAllVisible(bool tell);
    void enqueue(const std::shared_ptr<UITableViewCell>& cell);
    void clampOffset();
    Rect viewport() const { return bounds(); }

    UITableViewStyle m_style;
    std::weak_ptr<UITableViewDataSource> m_dataSource;
    std::weak_ptr<UITableViewDelegate> m_delegate;

    std::map<std::string, CellFactory> m_cellFactories;
    std::map<std::string, HeaderFooterFactory> m_headerFooterFactories;
    std::map<std::string, std::vector<std::shared_ptr<UITableViewCell>>> m_cellQueues;
    std::map<std::string, std::vector<std::shared_ptr<UITableViewHeaderFooterView>>> m_headerFooterQueues;

    bool m_loaded = false;
    std::vector<SectionGeometry> m_sections;
    CGFloat m_contentHeight = 0;
    std::optional<Rect> m_tiledBounds;

    std::map<IndexPath, std::shared_ptr<UITableViewCell>> m_visibleCells;
    // Nodes of cells that left the view (holding no cell), reused for the cells that come in,
    // and the storage of tiling's lists of what came in, so that scrolling allocates nothing.
    // More than a viewport's worth of rows seldom leaves in one tiling.
    SpareMapNodes<decltype(m_visibleCells)> m_spareCellNodes{16};
    std::vector<IndexPath> m_spareNewCells;
    std::vector<std::pair<long, Supplement>> m_spareNewSupplements;
    // A null view marks a section whose view was asked for and that has none.
    std::map<long, std::shared_ptr<UIView>> m_headerViews;
    std::map<long, std::shared_ptr<UIView>> m_footerViews;
    std::set<IndexPath> m_selected;

    std::shared_ptr<UIView> m_backgroundView;
    std::shared_ptr<UIView> m_tableHeaderView;
    std::shared_ptr<UIView> m_tableFooterView;
    CGFloat m_tableHeaderHeight = 0;
    CGFloat m_tableFooterHeight = 0;

    int m_updateDepth = 0;
    int m_beginUpdatesCount = 0;
    int m_endUpdatesCount = 0;
    int m_reloadDataCount = 0;
    bool m_tiling = false;
};

}  // namespace pf
