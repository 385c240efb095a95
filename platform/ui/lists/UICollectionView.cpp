/*
 * Shows a data source's items by asking the layout which elements meet the bounds and keeping
 * views for those. reloadData caches the item counts, applyLayout prepares the layout, and tile
 * matches m_cells and m_supplements to the layout's answer; loadIfNeeded chooses among the three
 * and is what queries and scrolling go through. Views that drop out pass through enqueue into
 * m_queues, where the dequeue methods look before they call a factory. m_applying keeps a running
 * pass from being entered again, and m_selected holds the selection by index path, apart from the
 * cells.
 */
#include "platform/ui/lists/UICollectionView.hpp"

#include <algorithm>

#include "platform/ui/lists/ListViewParts.hpp"

namespace pf {

namespace {

bool has(UICollectionViewScrollPosition set, UICollectionViewScrollPosition bit) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(bit)) != 0;
}

std::string cellKey(const std::string& id) {
    return "cell\n" + id;
}

// The line break keeps the two parts apart: kind "ab" with identifier "c" and kind "a" with
// identifier "bc" would otherwise both give "abc".
std::string supplementaryKey(const std::string& kind, const std::string& id) {
    return kind + "\n" + id;
}

}  // namespace

// A missing layout becomes a plain flow layout, while the setter refuses one, so m_layout is never
// null here; the other methods use it unchecked.
UICollectionView::UICollectionView(const Rect& frame, std::shared_ptr<UICollectionViewLayout> layout)
    : UIScrollView(frame),
      m_layout(layout ? std::move(layout) : std::make_shared<UICollectionViewFlowLayout>()) {}

UICollectionView::~UICollectionView() = default;

void UICollectionView::setCollectionViewLayout(std::shared_ptr<UICollectionViewLayout> layout, bool) {
    if (!layout) {
        fatal("UICollectionView: a collection view needs a layout");
    }
    m_layout = std::move(layout);
    // If a pass is already running, applyLayout returns at once. The flag then makes a later
    // loadIfNeeded prepare the new layout.
    m_layout->m_invalid = true;
    if (m_loaded) {
        applyLayout();
    }
}

// None for a layout of another class, which applyLayout takes to mean that nothing is self-sizing.
std::shared_ptr<UICollectionViewFlowLayout> UICollectionView::flowLayout() const {
    return std::dynamic_pointer_cast<UICollectionViewFlowLayout>(m_layout);
}

void UICollectionView::setDataSource(const std::shared_ptr<UICollectionViewDataSource>& dataSource) {
    m_dataSource = dataSource;
    // The old source's views are dropped now, but the new source is first asked for its counts at
    // the next layout pass or query, because m_loaded is false again.
    if (m_loaded) {
        dropAll();
        m_loaded = false;
    }
    setNeedsLayout();
}

void UICollectionView::setDelegate(const std::shared_ptr<UICollectionViewDelegate>& delegate) {
    m_delegate = delegate;
    UIScrollView::setDelegate(delegate);
    // A flow layout can take sizes and spacing from the delegate, so what was prepared with the
    // old one no longer holds.
    m_layout->m_invalid = true;
}

// --- registration and dequeue ----------------------------------------------------------------

void UICollectionView::registerCell(const std::string& reuseIdentifier, CellFactory factory) {
    if (!factory) {
        fatal("UICollectionView: registering \"" + reuseIdentifier + "\" without a factory");
    }
    // Registering an identifier again replaces its factory, but cells already queued under it are
    // still handed out first.
    m_cellFactories[reuseIdentifier] = std::move(factory);
}

void UICollectionView::registerNib(const UINib& nib, const std::string& reuseIdentifier) {
    // The nib is captured by value and instantiated once for each new cell, so a nib whose first
    // view is not a cell fails at the first dequeue, not at registration.
    registerCell(reuseIdentifier, [nib, reuseIdentifier]() -> std::shared_ptr<UICollectionViewCell> {
        auto views = nib.instantiate();
        auto cell = views.empty() ? nullptr : std::dynamic_pointer_cast<UICollectionViewCell>(views.front());
        if (!cell) {
            fatal("UICollectionView: the nib \"" + nib.name() + "\" for \"" + reuseIdentifier +
                  "\" does not hold a cell");
        }
        return cell;
    });
}

void UICollectionView::registerSupplementary(const std::string& kind, const std::string& reuseIdentifier,
                                             SupplementaryFactory factory) {
    if (!factory) {
        fatal("UICollectionView: registering \"" + reuseIdentifier + "\" without a factory");
    }
    m_supplementaryFactories[{kind, reuseIdentifier}] = std::move(factory);
}

void UICollectionView::registerSupplementaryNib(const UINib& nib, const std::string& kind,
                                                const std::string& reuseIdentifier) {
    registerSupplementary(
        kind, reuseIdentifier, [nib, reuseIdentifier]() -> std::shared_ptr<UICollectionReusableView> {
            auto views = nib.instantiate();
            auto view =
                views.empty() ? nullptr : std::dynamic_pointer_cast<UICollectionReusableView>(views.front());
            if (!view) {
                fatal("UICollectionView: the nib \"" + nib.name() + "\" for \"" + reuseIdentifier +
                      "\" does not hold a reusable view");
            }
            return view;
        });
}

std::shared_ptr<UICollectionViewCell> UICollectionView::dequeueReusableCell(
    const std::string& reuseIdentifier, const IndexPath&) {
    // The identifier must be registered even when its queue holds cells, as the factory is looked
    // up first.
    auto factory = m_cellFactories.find(reuseIdentifier);
    if (factory == m_cellFactories.end()) {
        fatal("UICollectionView: unable to dequeue a cell with identifier \"" + reuseIdentifier +
              "\": register a class or a nib for it");
    }
    auto& queue = m_queues[cellKey(reuseIdentifier)];
    // The cell queued last is reused first. Only this path calls prepareForReuse; a cell fresh
    // from the factory has nothing to reset.
    if (!queue.empty()) {
        auto cell = std::static_pointer_cast<UICollectionViewCell>(std::move(queue.back()));
        queue.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto cell = factory->second();
    if (!cell) {
        fatal("UICollectionView: the factory of \"" + reuseIdentifier + "\" made no cell");
    }
    // enqueue needs both marks to take the cell back later, and builds the queue key from the
    // identifier.
    cell->m_reuseIdentifier = reuseIdentifier;
    cell->m_reusable = true;
    // By now a shared pointer holds the cell, which a view needs before it can take subviews.
    cell->attachContentView();
    return cell;
}

std::shared_ptr<UICollectionReusableView> UICollectionView::dequeueReusableSupplementaryView(
    const std::string& kind, const std::string& reuseIdentifier, const IndexPath&) {
    auto factory = m_supplementaryFactories.find({kind, reuseIdentifier});
    if (factory == m_supplementaryFactories.end()) {
        fatal("UICollectionView: unable to dequeue a view of kind " + kind + " with identifier \"" +
              reuseIdentifier + "\": register a class or a nib for it");
    }
    auto& queue = m_queues[supplementaryKey(kind, reuseIdentifier)];
    if (!queue.empty()) {
        auto view = std::move(queue.back());
        queue.pop_back();
        view->prepareForReuse();
        return view;
    }
    auto view = factory->second();
    if (!view) {
        fatal("UICollectionView: the factory of \"" + reuseIdentifier + "\" made no view");
    }
    view->m_reuseIdentifier = reuseIdentifier;
    // Kept so that enqueue can rebuild the same queue key when the view is dropped.
    view->m_elementKind = kind;
    view->m_reusable = true;
    return view;
}

void UICollectionView::enqueue(const std::shared_ptr<UICollectionReusableView>& view) {
    view->removeFromSuperview();
    // A view that the data source made itself, without dequeuing it, carries no marks. It leaves
    // the screen and is not queued.
    if (!view->m_reusable || !view->m_reuseIdentifier) {
        return;
    }
    // Cells are reusable views too, so they are picked out first. Highlight and selection are
    // cleared so that the next item does not inherit them; m_selected is left alone, and tile
    // selects the item's cell again when it returns.
    if (auto cell = std::dynamic_pointer_cast<UICollectionViewCell>(view)) {
        if (cell->isHighlighted()) {
            cell->setHighlighted(false);
        }
        if (cell->isSelected()) {
            cell->setSelected(false);
        }
        m_queues[cellKey(*view->m_reuseIdentifier)].push_back(view);
        return;
    }
    if (view->m_elementKind) {
        m_queues[supplementaryKey(*view->m_elementKind, *view->m_reuseIdentifier)].push_back(view);
    }
}

// --- loading and layout ----------------------------------------------------------------------

void UICollectionView::loadIfNeeded() {
    // Layout and data source code may query the collection during a pass. It then gets the state
    // reached so far instead of starting a second pass inside the first.
    if (m_applying) {
        return;
    }
    // From most to least work: a first load asks for the counts, a stale layout or a new size
    // prepares the layout again, and a mere move of the origin only tiles. Scrolling from y 0 to y
    // 50, for example, prepares the layout again only if shouldInvalidateLayout asks for it.
    if (!m_loaded) {
        reloadData();
    } else if (m_layout->isInvalid() || !(m_laidOutBounds.size == bounds().size) ||
               (!(m_laidOutBounds.origin == bounds().origin) && m_layout->shouldInvalidateLayout(bounds()))) {
        applyLayout();
    } else if (!m_tiledBounds || !(*m_tiledBounds == bounds())) {
        tile();
    }
}

void UICollectionView::layoutIfNeededForLayout() {
    loadIfNeeded();
}

// Checks against the counts cached by reloadData, not the data source. With counts {3, 0}, row 2
// of section 0 is valid, while row 3 and every row of section 1 are not.
bool UICollectionView::isValid(const IndexPath& indexPath) const {
    return indexPath.section >= 0 && indexPath.section < static_cast<long>(m_counts.size()) &&
           indexPath.row >= 0 && indexPath.row < m_counts[static_cast<std::size_t>(indexPath.section)];
}

void UICollectionView::dropAll() {
    auto d = delegate();
    // The map is emptied before the delegate hears of any cell, so a callback that changes m_cells
    // cannot upset this loop. The clear is needed because a moved-from map has no promised
    // content.
    auto cells = std::move(m_cells);
    m_cells.clear();
    for (auto& [ip, cell] : cells) {
        if (d) {
            d->didEndDisplaying(*this, *cell, ip);
        }
        enqueue(cell);
    }
    auto supplements = std::move(m_supplements);
    m_supplements.clear();
    for (auto& [key, view] : supplements) {
        enqueue(view);
    }
    // Without this, unchanged bounds would make loadIfNeeded believe that the views are still in
    // place.
    m_tiledBounds.reset();
}

void UICollectionView::reloadData() {
    ++m_reloadDataCount;
    // Holds the view alive in case a callback below releases the last outside reference to it.
    auto keep = std::static_pointer_cast<UICollectionView>(weak_from_this().lock());
    if (m_loaded) {
        dropAll();
    }
    // Set before the data source is asked, so that a call to numberOfSections from inside it reads
    // the counts so far instead of reloading again.
    m_loaded = true;
    // Selection is stored by index path, and after a reload the same path may mean another item.
    m_selected.clear();
    m_counts.clear();
    auto ds = dataSource();
    // No data source gives zero sections, and a negative count is taken as zero.
    const long sections = ds ? std::max<long>(0, ds->numberOfSections(*this)) : 0;
    for (long s = 0; s < sections; ++s) {
        m_counts.push_back(std::max<long>(0, ds->numberOfItemsInSection(*this, s)));
    }
    m_layout->dataDidReload();
    m_layout->m_invalid = true;
    applyLayout();
}

// Runs with m_applying raised by the caller, so queries from the layout start no other pass.
void UICollectionView::prepareLayout() {
    auto self = std::static_pointer_cast<UICollectionView>(weak_from_this().lock());
    m_layout->m_collectionView = self;
    // Cleared before prepare, so an invalidation raised during it survives and is seen by the next
    // loadIfNeeded.
    m_layout->m_invalid = false;
    m_laidOutBounds = bounds();
    m_layout->m_preparedBounds = bounds();
    m_layout->prepare();
    // The content size is read last, since the layout works it out in prepare.
    setContentSize(m_layout->collectionViewContentSize());
}

void UICollectionView::applyLayout() {
    if (m_applying) {
        return;
    }
    auto keep = std::static_pointer_cast<UICollectionView>(weak_from_this().lock());
    m_applying = true;
    prepareLayout();
    // Must be lowered before the loop, because tile does nothing and returns false while it is
    // raised.
    m_applying = false;
    // A self-sizing layout measures the cells it finds: new cells change what it places, which
    // may bring more into view.
    auto flow = flowLayout();
    const bool selfSizing = flow && !(flow->estimatedItemSize == Size{});
    // tile stands first in the condition, so it runs once even when nothing is self-sizing. If the
    // first run makes cells 0 to 4 and the second adds 5 and 6, the third adds none and ends the
    // loop after two extra prepares. The limit of 16 stops a layout that keeps bringing in new
    // cells.
    for (int pass = 0; tile() && selfSizing && pass < 16; ++pass) {
        m_applying = true;
        prepareLayout();
        m_applying = false;
    }
}

// Returns true when new cells were made, which is what keeps the loop in applyLayout going.
bool UICollectionView::tile() {
    if (m_applying) {
        return false;
    }
    m_applying = true;
    auto keep = std::static_pointer_cast<UICollectionView>(weak_from_this().lock());
    auto ds = dataSource();
    auto d = delegate();
    std::map<IndexPath, std::shared_ptr<UICollectionViewLayoutAttributes>> cells;
    std::map<std::pair<std::string, IndexPath>, std::shared_ptr<UICollectionViewLayoutAttributes>>
        supplements;
    for (const auto& attributes : m_layout->layoutAttributesForElements(bounds())) {
        if (attributes->representedElementCategory == UICollectionElementCategory::cell) {
            // Skips items beyond the cached counts, so the data source is not asked for an item it
            // never announced.
            if (isValid(attributes->indexPath)) {
                cells[attributes->indexPath] = attributes;
            }
        } else if (attributes->representedElementKind) {
            supplements[{*attributes->representedElementKind, attributes->indexPath}] = attributes;
        }
    }

    // What left the viewport goes back to its queue before new views are asked for.
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        if (cells.count(it->first)) {
            ++it;
            continue;
        }
        // Cell and path are copied because erase destroys the entry. Erasing comes before the
        // callback, so a delegate that looks the item up no longer finds it.
        auto cell = it->second;
        const IndexPath ip = it->first;
        it = m_cells.erase(it);
        if (d) {
            d->didEndDisplaying(*this, *cell, ip);
        }
        enqueue(cell);
    }
    for (auto it = m_supplements.begin(); it != m_supplements.end();) {
        if (supplements.count(it->first)) {
            ++it;
            continue;
        }
        auto view = it->second;
        it = m_supplements.erase(it);
        enqueue(view);
    }

    // Runs for views already shown as well as new ones, so each pass picks up changed attributes.
    // apply comes last and sees the frame already set.
    auto place = [](UICollectionReusableView& view, const UICollectionViewLayoutAttributes& attributes) {
        view.setFrame(attributes.frame);
        view.setAlpha(attributes.alpha);
        view.setHidden(attributes.isHidden);
        view.apply(attributes);
    };
    std::vector<IndexPath> newCells;
    for (const auto& [ip, attributes] : cells) {
        auto it = m_cells.find(ip);
        if (it == m_cells.end()) {
            if (!ds) {
                continue;
            }
            auto cell = ds->cellForItemAt(*this, ip);
            if (!cell) {
                fatal("UICollectionView: the data source returned no cell for item " +
                      std::to_string(ip.item()) + " of section " + std::to_string(ip.section));
            }
            // A cell that the data source built itself has not been through dequeueReusableCell,
            // so its content view is put in here.
            cell->attachContentView();
            addSubview(cell);
            it = m_cells.emplace(ip, cell).first;
            newCells.push_back(ip);
        }
        place(*it->second, *attributes);
    }
    std::vector<std::pair<std::string, IndexPath>> newSupplements;
    for (const auto& [key, attributes] : supplements) {
        auto it = m_supplements.find(key);
        if (it == m_supplements.end()) {
            auto view = ds ? ds->viewForSupplementaryElementOfKind(*this, key.first, key.second) : nullptr;
            // Unlike a cell, a supplementary view may be missing. Nothing is stored for it, so the
            // data source is asked again on the next pass.
            if (!view) {
                continue;
            }
            addSubview(view);
            it = m_supplements.emplace(key, view).first;
            newSupplements.push_back(key);
        }
        place(*it->second, *attributes);
    }
    if (backgroundView) {
        if (backgroundView->superview().get() != this) {
            insertSubview(backgroundView, 0);
        }
        // The bounds' origin is the scroll offset, so at offset y 200 the background also starts
        // at y 200 and seems to stand still.
        backgroundView->setFrame(bounds());
    }
    // The pass is closed before the delegate is told of new views, so a delegate that scrolls or
    // reloads from willDisplay starts a proper pass. For the same reason the loops below look each
    // view up again and skip those already gone.
    m_tiledBounds = bounds();
    m_applying = false;

    for (const auto& ip : newCells) {
        auto it = m_cells.find(ip);
        if (it == m_cells.end()) {
            continue;
        }
        // Restores the selection of an item that was selected while off screen or has scrolled
        // back in.
        if (m_selected.count(ip) && !it->second->isSelected()) {
            it->second->setSelected(true);
        }
        if (d) {
            d->willDisplay(*this, *it->second, ip);
        }
    }
    for (const auto& key : newSupplements) {
        auto it = m_supplements.find(key);
        if (d && it != m_supplements.end()) {
            d->willDisplaySupplementaryView(*this, *it->second, key.first, key.second);
        }
    }
    return !newCells.empty();
}

void UICollectionView::layoutSubviews() {
    UIView::layoutSubviews();
    if (!m_loaded) {
        // Without a data source the first load is put off, while a query such as numberOfSections
        // would load at once with no sections.
        if (dataSource()) {
            reloadData();
        }
        return;
    }
    loadIfNeeded();
}

// --- queries ---------------------------------------------------------------------------------

long UICollectionView::numberOfSections() {
    if (!m_loaded) {
        reloadData();
    }
    return static_cast<long>(m_counts.size());
}

long UICollectionView::numberOfItems(long section) {
    if (!m_loaded) {
        reloadData();
    }
    if (section < 0 || section >= static_cast<long>(m_counts.size())) {
        fatal("UICollectionView: section " + std::to_string(section) + " does not exist");
    }
    return m_counts[static_cast<std::size_t>(section)];
}

std::shared_ptr<UICollectionViewCell> UICollectionView::cellForItem(const IndexPath& indexPath) {
    loadIfNeeded();
    // Only cells placed by the last pass are in the map, so an off-screen item gives none.
    auto it = m_cells.find(indexPath);
    return it == m_cells.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<UICollectionViewCell>> UICollectionView::visibleCells() {
    loadIfNeeded();
    std::vector<std::shared_ptr<UICollectionViewCell>> out;
    for (const auto& [ip, cell] : m_cells) {
        out.push_back(cell);
    }
    return out;
}

std::vector<IndexPath> UICollectionView::indexPathsForVisibleItems() {
    loadIfNeeded();
    std::vector<IndexPath> out;
    for (const auto& [ip, cell] : m_cells) {
        out.push_back(ip);
    }
    return out;
}

std::optional<IndexPath> UICollectionView::indexPath(const UICollectionViewCell& cell) {
    loadIfNeeded();
    // Compares addresses, so a cell that this view is not showing has no path.
    for (const auto& [ip, visible] : m_cells) {
        if (visible.get() == &cell) {
            return ip;
        }
    }
    return std::nullopt;
}

std::shared_ptr<UICollectionReusableView> UICollectionView::supplementaryView(const std::string& kind,
                                                                              const IndexPath& indexPath) {
    loadIfNeeded();
    auto it = m_supplements.find({kind, indexPath});
    return it == m_supplements.end() ? nullptr : it->second;
}

std::shared_ptr<UICollectionViewLayoutAttributes> UICollectionView::layoutAttributesForItem(
    const IndexPath& indexPath) {
    loadIfNeeded();
    return m_layout->layoutAttributesForItem(indexPath);
}

// --- selection -------------------------------------------------------------------------------

void UICollectionView::selectItem(const std::optional<IndexPath>& indexPath, bool animated,
                                  UICollectionViewScrollPosition position) {
    loadIfNeeded();
    if (!indexPath) {
        for (const auto& ip : indexPathsForSelectedItems()) {
            deselectItem(ip, animated);
        }
        return;
    }
    // A path outside the cached counts is ignored, whereas scrollToItem stops the program when the
    // layout has no attributes for one. The delegate is not told of selections made here;
    // userTapItem does that.
    if (!isValid(*indexPath)) {
        return;
    }
    if (!allowsMultipleSelection) {
        for (const auto& ip : indexPathsForSelectedItems()) {
            if (!(ip == *indexPath)) {
                deselectItem(ip, animated);
            }
        }
    }
    m_selected.insert(*indexPath);
    // An item off screen is only recorded in m_selected; tile marks its cell once it is made.
    if (auto cell = cellForItem(*indexPath)) {
        cell->setSelected(true);
    }
    if (position != UICollectionViewScrollPosition::none) {
        scrollToItem(*indexPath, position, animated);
    }
}

void UICollectionView::deselectItem(const IndexPath& indexPath, bool) {
    if (!m_selected.erase(indexPath)) {
        return;
    }
    // Reads the map directly, so deselecting starts no layout pass. An off-screen item needs no
    // more than the erase above, as enqueue has already reset its cell.
    auto it = m_cells.find(indexPath);
    if (it != m_cells.end()) {
        it->second->setSelected(false);
    }
}

bool UICollectionView::userTapItem(const IndexPath& indexPath) {
    auto cell = cellForItem(indexPath);
    if (!cell || !allowsSelection) {
        return false;
    }
    // Delegate callbacks may release the collection or reload it. This pointer and the one in cell
    // keep both objects alive to the end.
    auto keep = std::static_pointer_cast<UICollectionView>(weak_from_this().lock());
    auto d = delegate();
    if ((d ? d->shouldHighlightItemAt(*this, indexPath) : std::nullopt).value_or(true)) {
        cell->setHighlighted(true);
        if (d) {
            d->didHighlightItemAt(*this, indexPath);
        }
        cell->setHighlighted(false);
        if (d) {
            d->didUnhighlightItemAt(*this, indexPath);
        }
    }
    // A delegate that gives no answer counts as a yes, as does having no delegate.
    if (!(d ? d->shouldSelectItemAt(*this, indexPath) : std::nullopt).value_or(true)) {
        return false;
    }
    // With multiple selection a second tap on an item takes it out again.
    if (allowsMultipleSelection && m_selected.count(indexPath)) {
        deselectItem(indexPath, false);
        if (d) {
            d->didDeselectItemAt(*this, indexPath);
        }
        return true;
    }
    // Others are deselected before the new item is selected: with item 2 selected, a tap on item 5
    // reports the deselection of 2, then the selection of 5. A tap on the selected item itself
    // skips this and reports its selection again.
    if (!allowsMultipleSelection) {
        for (const auto& ip : indexPathsForSelectedItems()) {
            if (!(ip == indexPath)) {
                deselectItem(ip, false);
                if (d) {
                    d->didDeselectItemAt(*this, ip);
                }
            }
        }
    }
    m_selected.insert(indexPath);
    cell->setSelected(true);
    if (d) {
        d->didSelectItemAt(*this, indexPath);
    }
    return true;
}

// --- scrolling -------------------------------------------------------------------------------

void UICollectionView::setContentOffset(Point offset, bool animated) {
    UIScrollView::setContentOffset(offset, animated);
    // Tiles at once instead of waiting for the next layout pass, so the cells at the new offset
    // can be in place on return. Before the first load there is nothing to tile.
    if (m_loaded) {
        loadIfNeeded();
    }
}

void UICollectionView::scrollToItem(const IndexPath& indexPath, UICollectionViewScrollPosition position,
                                    bool animated) {
    loadIfNeeded();
    // Asks the layout and not m_cells, since the target is often off screen and has no cell.
    auto attributes = m_layout->layoutAttributesForItem(indexPath);
    if (!attributes) {
        fatal("UICollectionView: scrolling to item " + std::to_string(indexPath.row) + " of section " +
              std::to_string(indexPath.section) + ", which does not exist");
    }
    const Rect item = attributes->frame;
    const Size size = bounds().size;
    Point offset = contentOffset();
    using P = UICollectionViewScrollPosition;
    // The first matching bit on each axis wins, and an axis without one keeps its offset.
    if (has(position, P::centeredHorizontally)) {
        offset.x = item.midX() - size.width / 2;
    } else if (has(position, P::left)) {
        offset.x = item.minX();
    } else if (has(position, P::right)) {
        offset.x = item.maxX() - size.width;
    }
    // For an item from y 500 to 600 in a view 400 high, centring gives 550 - 200 = 350, top gives
    // 500 and bottom gives 600 - 400 = 200.
    if (has(position, P::centeredVertically)) {
        offset.y = item.midY() - size.height / 2;
    } else if (has(position, P::top)) {
        offset.y = item.minY();
    } else if (has(position, P::bottom)) {
        offset.y = item.maxY() - size.height;
    }
    // Moves just far enough to show the item, and not at all if it is in view. From offset 0 in a
    // view 400 high, an item ending at y 600 needs offset 200.
    if (position == P::none) {
        if (item.minX() < offset.x) {
            offset.x = item.minX();
        } else if (item.maxX() > offset.x + size.width) {
            offset.x = item.maxX() - size.width;
        }
        if (item.minY() < offset.y) {
            offset.y = item.minY();
        } else if (item.maxY() > offset.y + size.height) {
            offset.y = item.maxY() - size.height;
        }
    }
    // Keeps the target within the scrollable range: near the end of the content a wanted offset of
    // 350 with a maximum of 300 becomes 300.
    const Point min = minimumContentOffset();
    const Point max = maximumContentOffset();
    setContentOffset({std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y)}, animated);
}

void UICollectionView::touchesEnded(const TouchSet& touches) {
    auto cell = listparts::tappedCell<UICollectionViewCell>(*this, touches);
    // The path is looked up from the cell at the moment of the tap, so a cell that is no longer
    // shown selects nothing.
    const auto path = cell ? indexPath(*cell) : std::nullopt;
    if (path) {
        userTapItem(*path);
    }
}

}  // namespace pf
