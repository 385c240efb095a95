/*
 * Shows a data source's rows and sections while holding views just for those that meet the
 * viewport. Counts and heights are read into m_sections, recomputePositions turns the heights into
 * tops, and tile compares those tops with the viewport to obtain, measure, place and recycle
 * views. Self-sizing heights stand in as estimates until their views are measured, so content size
 * and positions may change while scrolling. The maps of visible views index into m_sections: drop
 * those views before rebuilding it, and after changing a height call recomputePositions and then
 * tile.
 */
#include "platform/ui/lists/UITableView.hpp"

#include <algorithm>
#include <iterator>

#include "platform/ui/core/LayoutSolver.hpp"
#include "platform/ui/lists/ListViewParts.hpp"

namespace pf {

namespace {

// The edges are exclusive: with a viewport from 100 to 300, a row from 56 to 100 does not meet it,
// nor does one that starts at 300. A height of zero never meets, so a row of no height gets no
// cell.
bool meets(CGFloat top, CGFloat height, const Rect& viewport) {
    return height > 0 && top < viewport.maxY() && top + height > viewport.minY();
}

}  // namespace

UITableView::UITableView(const Rect& frame, UITableViewStyle style) : UIScrollView(frame), m_style(style) {
    alwaysBounceVertical = true;
}

UITableView::~UITableView() = default;

void UITableView::setDataSource(const std::shared_ptr<UITableViewDataSource>& dataSource) {
    m_dataSource = dataSource;
    // Views of the old source go without telling the delegate, and clearing m_loaded makes the
    // next layout or query read the new source from scratch.
    if (m_loaded) {
        dropAllVisible(false);
        m_loaded = false;
    }
    setNeedsLayout();
}

void UITableView::setDelegate(const std::shared_ptr<UITableViewDelegate>& delegate) {
    m_delegate = delegate;
    UIScrollView::setDelegate(delegate);
}

// --- registration ----------------------------------------------------------------------------

void UITableView::registerCell(const std::string& reuseIdentifier, CellFactory factory) {
    if (!factory) {
        fatal("UITableView: registering \"" + reuseIdentifier + "\" without a factory");
    }
    m_cellFactories[reuseIdentifier] = std::move(factory);
}

void UITableView::registerNib(const UINib& nib, const std::string& reuseIdentifier) {
    // The nib is captured by value, so the caller's need not outlive this call. Each new cell
    // instantiates it again and takes the first top-level view, which has to be a cell.
    registerCell(reuseIdentifier, [nib](const std::string& id) -> std::shared_ptr<UITableViewCell> {
        auto views = nib.instantiate();
        auto cell = views.empty() ? nullptr : std::dynamic_pointer_cast<UITableViewCell>(views.front());
        if (!cell) {
            fatal("UITableView: the nib \"" + nib.name() + "\" for \"" + id + "\" does not hold a cell");
        }
        return cell;
    });
}

void UITableView::registerHeaderFooter(const std::string& reuseIdentifier, HeaderFooterFactory factory) {
    if (!factory) {
        fatal("UITableView: registering \"" + reuseIdentifier + "\" without a factory");
    }
    m_headerFooterFactories[reuseIdentifier] = std::move(factory);
}

void UITableView::registerHeaderFooterNib(const UINib& nib, const std::string& reuseIdentifier) {
    registerHeaderFooter(
        reuseIdentifier, [nib](const std::string& id) -> std::shared_ptr<UITableViewHeaderFooterView> {
            auto views = nib.instantiate();
            auto view = views.empty() ? nullptr
                                      : std::dynamic_pointer_cast<UITableViewHeaderFooterView>(views.front());
            if (!view) {
                fatal("UITableView: the nib \"" + nib.name() + "\" for \"" + id +
                      "\" does not hold a header-footer view");
            }
            return view;
        });
}

// --- dequeue ---------------------------------------------------------------------------------

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCell(const std::string& reuseIdentifier) {
    auto& queue = m_cellQueues[reuseIdentifier];
    if (!queue.empty()) {
        auto cell = std::move(queue.back());
        queue.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto factory = m_cellFactories.find(reuseIdentifier);
    if (factory == m_cellFactories.end()) {
        return nullptr;
    }
    auto cell = factory->second(reuseIdentifier);
    if (!cell) {
        fatal("UITableView: the factory of \"" + reuseIdentifier + "\" made no cell");
    }
    if (!cell->m_reuseIdentifier) {
        cell->m_reuseIdentifier = reuseIdentifier;
    }
    // Marks the cell as made by a registered factory. enqueue keeps just such cells, so one the
    // data source builds by hand is let go when it leaves the screen.
    cell->m_reusable = true;
    cell->attachContentView();
    return cell;
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCell(const std::string& reuseIdentifier,
                                                                  const IndexPath&) {
    // This form promises a cell: an unregistered identifier stops here, where the other form may
    // answer null. The index path plays no part in the choice.
    if (!m_cellFactories.count(reuseIdentifier)) {
        fatal("UITableView: unable to dequeue a cell with identifier \"" + reuseIdentifier +
              "\": register a class or a nib for it");
    }
    return dequeueReusableCell(reuseIdentifier);
}

std::shared_ptr<UITableViewHeaderFooterView> UITableView::dequeueReusableHeaderFooterView(
    const std::string& reuseIdentifier) {
    auto factory = m_headerFooterFactories.find(reuseIdentifier);
    if (factory == m_headerFooterFactories.end()) {
        return nullptr;
    }
    auto& queue = m_headerFooterQueues[reuseIdentifier];
    if (!queue.empty()) {
        auto view = std::move(queue.back());
        queue.pop_back();
        view->prepareForReuse();
        return view;
    }
    auto view = factory->second(reuseIdentifier);
    if (!view) {
        fatal("UITableView: the factory of \"" + reuseIdentifier + "\" made no view");
    }
    if (!view->m_reuseIdentifier) {
        view->m_reuseIdentifier = reuseIdentifier;
    }
    view->m_reusable = true;
    view->attachContentView();
    return view;
}

std::size_t UITableView::queuedCellCount(const std::string& reuseIdentifier) const {
    auto it = m_cellQueues.find(reuseIdentifier);
    return it == m_cellQueues.end() ? 0 : it->second.size();
}

// Takes a cell off the table and, when it came from a factory, keeps it for dequeueReusableCell.
// Highlight and selection are cleared so that they do not show on the next row that gets the cell;
// the row's own selection stays in m_selected, and tile puts it back when the row returns.
void UITableView::enqueue(const std::shared_ptr<UITableViewCell>& cell) {
    cell->removeFromSuperview();
    if (!cell->m_reusable || !cell->m_reuseIdentifier) {
        return;
    }
    if (cell->isHighlighted()) {
        cell->setHighlighted(false, false);
    }
    if (cell->isSelected()) {
        cell->setSelected(false, false);
    }
    m_cellQueues[*cell->m_reuseIdentifier].push_back(cell);
}

// --- geometry --------------------------------------------------------------------------------

void UITableView::loadIfNeeded() {
    if (!m_loaded) {
        reloadData();
    }
}

// Brings the visible views up to date for queries, scrolling and layout. It does nothing while a
// tiling runs, so a data source that asks for cells in the middle of one gets the present state
// instead of a nested tiling.
void UITableView::tileIfNeeded() {
    if (m_tiling) {
        return;
    }
    if (!m_loaded) {
        reloadData();
        return;
    }
    if (!m_tiledBounds || !(*m_tiledBounds == bounds())) {
        if (m_tiledBounds && m_tiledBounds->width() != bounds().width()) {
            // A new width changes every measured height.
            dropAllVisible(true);
            // The rebuild needs the visible views gone, as their paths index the old sections.
            // Unlike reloadData, this keeps m_selected, and tile selects the new cells again.
            rebuildGeometry();
        }
        tile();
    }
}

bool UITableView::isValid(const IndexPath& indexPath) const {
    return indexPath.section >= 0 && indexPath.section < static_cast<long>(m_sections.size()) &&
           indexPath.row >= 0 &&
           indexPath.row <
               static_cast<long>(m_sections[static_cast<std::size_t>(indexPath.section)].rowHeights.size());
}

// Settles one row's height: the delegate's answer first, then rowHeight. A fixed height counts as
// measured at once; an automatic one starts as an estimate, which tile replaces when the row's
// cell is made. For example, a delegate with no answers, an automatic rowHeight and an
// estimatedRowHeight of 60 give 60, not yet measured. Tops stay stale until recomputePositions
// runs.
void UITableView::readRowHeight(const IndexPath& indexPath, SectionGeometry& section, bool keepMeasured) {
    const auto r = static_cast<std::size_t>(indexPath.row);
    auto d = delegate();
    std::optional<CGFloat> asked = d ? d->heightForRowAt(*this, indexPath) : std::nullopt;
    const CGFloat height = asked ? *asked : rowHeight;
    if (height != UITableViewAutomaticDimension) {
        section.rowHeights[r] = std::max<CGFloat>(0, height);
        section.rowAutomatic[r] = false;
        section.rowMeasured[r] = true;
        return;
    }
    // endUpdates passes keepMeasured, so self-sizing rows measured earlier keep their height
    // instead of falling back to the estimate, which would shift the content.
    if (keepMeasured && section.rowAutomatic[r] && section.rowMeasured[r]) {
        return;
    }
    section.rowAutomatic[r] = true;
    section.rowMeasured[r] = false;
    std::optional<CGFloat> estimate = d ? d->estimatedHeightForRowAt(*this, indexPath) : std::nullopt;
    if (!estimate || *estimate == UITableViewAutomaticDimension) {
        estimate = estimatedRowHeight > 0 ? estimatedRowHeight : kDefaultRowHeight;
    }
    section.rowHeights[r] = std::max<CGFloat>(0, *estimate);
}

// Settles a section header's or footer's height: the delegate's answer, then the table's property.
// When that is automatic, a title gives a set height at once; without a title the estimate stands
// in until tile measures the view.
void UITableView::readSupplementHeight(long section, Supplement kind, SectionGeometry& geometry) {
    auto d = delegate();
    auto ds = dataSource();
    const bool header = kind == Supplement::header;
    std::optional<CGFloat> asked;
    if (d) {
        asked = header ? d->heightForHeaderInSection(*this, section)
                       : d->heightForFooterInSection(*this, section);
    }
    CGFloat height = asked ? *asked : (header ? sectionHeaderHeight : sectionFooterHeight);
    bool measured = true;
    if (height == UITableViewAutomaticDimension) {
        std::optional<std::string> title;
        if (ds) {
            title = header ? ds->titleForHeaderInSection(*this, section)
                           : ds->titleForFooterInSection(*this, section);
        }
        if (title) {
            height = kTitleHeaderHeight;
        } else {
            // Measured when its place comes into view; until then it counts with its estimate.
            std::optional<CGFloat> askedEstimate =
                header && d ? d->estimatedHeightForHeaderInSection(*this, section) : std::nullopt;
            const CGFloat estimate =
                askedEstimate ? *askedEstimate
                              : (header ? estimatedSectionHeaderHeight : estimatedSectionFooterHeight);
            height = estimate > 0 ? estimate : 0;
            measured = false;
        }
    }
    if (header) {
        geometry.headerHeight = std::max<CGFloat>(0, height);
        geometry.headerMeasured = measured;
    } else {
        geometry.footerHeight = std::max<CGFloat>(0, height);
        geometry.footerMeasured = measured;
    }
}

// Reads the counts and heights anew, asking the delegate about each row, on screen or not.
// Negative counts are taken as zero. The visible maps must be empty by now, since their paths may
// lie past the end of the new sections.
void UITableView::rebuildGeometry() {
    auto ds = dataSource();
    const long sections = ds ? std::max<long>(0, ds->numberOfSections(*this)) : 0;
    m_sections.assign(static_cast<std::size_t>(sections), SectionGeometry{});
    for (long s = 0; s < sections; ++s) {
        auto& geometry = m_sections[static_cast<std::size_t>(s)];
        const long rows = std::max<long>(0, ds->numberOfRowsInSection(*this, s));
        const auto n = static_cast<std::size_t>(rows);
        geometry.rowHeights.assign(n, 0);
        geometry.rowTops.assign(n, 0);
        geometry.rowAutomatic.assign(n, false);
        geometry.rowMeasured.assign(n, false);
        readSupplementHeight(s, Supplement::header, geometry);
        for (long r = 0; r < rows; ++r) {
            readRowHeight(IndexPath::forRow(r, s), geometry, false);
        }
        readSupplementHeight(s, Supplement::footer, geometry);
    }
    recomputePositions();
}

// Stacks everything from the top down and sets the content size from the sum. With a table header
// of 50, a section header of 28, two rows of 44 and no footers, the section's top is 50, its rows
// start at 78 and 122, and its footerTop and bottom are both 166.
void UITableView::recomputePositions() {
    CGFloat y = m_tableHeaderView ? m_tableHeaderHeight : 0;
    for (auto& section : m_sections) {
        section.top = y;
        y += section.headerHeight;
        for (std::size_t r = 0; r < section.rowHeights.size(); ++r) {
            section.rowTops[r] = y;
            y += section.rowHeights[r];
        }
        section.footerTop = y;
        y += section.footerHeight;
        section.bottom = y;
    }
    if (m_tableFooterView) {
        y += m_tableFooterHeight;
    }
    m_contentHeight = y;
    setContentSize({bounds().width(), y});
}

// Works for rows off screen too, but heights above the row may still be estimates, so the answer
// can change as rows are measured. A path that does not exist gives the zero rect.
Rect UITableView::rectForRow(const IndexPath& indexPath) {
    loadIfNeeded();
    if (!isValid(indexPath)) {
        return Rect::zero();
    }
    const auto& s = m_sections[static_cast<std::size_t>(indexPath.section)];
    const auto r = static_cast<std::size_t>(indexPath.row);
    return {0, s.rowTops[r], bounds().width(), s.rowHeights[r]};
}

Rect UITableView::rectForHeader(long section) {
    loadIfNeeded();
    if (section < 0 || section >= static_cast<long>(m_sections.size())) {
        return Rect::zero();
    }
    const auto& s = m_sections[static_cast<std::size_t>(section)];
    return {0, s.top, bounds().width(), s.headerHeight};
}

Rect UITableView::rectForFooter(long section) {
    loadIfNeeded();
    if (section < 0 || section >= static_cast<long>(m_sections.size())) {
        return Rect::zero();
    }
    const auto& s = m_sections[static_cast<std::size_t>(section)];
    return {0, s.footerTop, bounds().width(), s.footerHeight};
}

Rect UITableView::rectForSection(long section) {
    loadIfNeeded();
    if (section < 0 || section >= static_cast<long>(m_sections.size())) {
        return Rect::zero();
    }
    const auto& s = m_sections[static_cast<std::size_t>(section)];
    return {0, s.top, bounds().width(), s.bottom - s.top};
}

// --- cells and supplementary views -----------------------------------------------------------

std::shared_ptr<UITableViewCell> UITableView::makeCell(const IndexPath& indexPath) {
    // Rows are counted by a data source, so having none here means it has gone since.
    auto ds = dataSource();
    if (!ds) {
        fatal("UITableView: rows without a data source");
    }
    auto cell = ds->cellForRowAt(*this, indexPath);
    if (!cell) {
        fatal("UITableView: the data source returned no cell for row " + std::to_string(indexPath.row) +
              " of section " + std::to_string(indexPath.section));
    }
    cell->attachContentView();
    return cell;
}

// Gives the cell the table's width and lays it out first, so that its content view has the width
// its text wraps to. The content view is then fitted with that width required and the height as
// small as its constraints allow; the 0 is a target, not a limit. A fit of zero falls back to the
// height the cell had before.
CGFloat UITableView::measureCell(UITableViewCell& cell) {
    const CGFloat width = bounds().width();
    const Rect f = cell.frame();
    cell.setFrame(Rect(0, f.origin.y, width, f.height()));
    cell.layoutIfNeeded();
    auto& content = *cell.m_contentView;
    const Size fit = content.systemLayoutSizeFitting({content.bounds().width(), 0}, LayoutPriority::required,
                                                     LayoutPriority::fittingSizeLevel);
    return fit.height > 0 ? fit.height : f.height();
}

CGFloat UITableView::measureSupplement(UIView& view) {
    const CGFloat width = bounds().width();
    const Rect f = view.frame();
    view.setFrame(Rect(0, f.origin.y, width, f.height()));
    view.layoutIfNeeded();
    UIView* target = &view;
    if (auto* headerFooter = dynamic_cast<UITableViewHeaderFooterView*>(&view)) {
        target = headerFooter->m_contentView.get();
    }
    const Size fit = target->systemLayoutSizeFitting({target->bounds().width(), 0}, LayoutPriority::required,
                                                     LayoutPriority::fittingSizeLevel);
    return fit.height > 0 ? fit.height : f.height();
}

std::shared_ptr<UIView> UITableView::makeSupplement(long section, Supplement kind) {
    auto d = delegate();
    auto ds = dataSource();
    const bool header = kind == Supplement::header;
    std::shared_ptr<UIView> view;
    if (d) {
        view = header ? d->viewForHeaderInSection(*this, section) : d->viewForFooterInSection(*this, section);
    }
    if (!view && ds) {
        auto title = header ? ds->titleForHeaderInSection(*this, section)
                            : ds->titleForFooterInSection(*this, section);
        if (title) {
            // Made without an identifier and not marked reusable, so it is never queued; a titled
            // header is built anew each time it comes into view.
            auto titled = std::make_shared<UITableViewHeaderFooterView>(std::optional<std::string>());
            titled->textLabel()->setText(*title);
            view = titled;
        }
    }
    if (auto* headerFooter = dynamic_cast<UITableViewHeaderFooterView*>(view.get())) {
        headerFooter->attachContentView();
    }
    return view;
}

// The delegate hears first, while the cell is still a subview; enqueue then takes it out. Callers
// remove the cell from m_visibleCells beforehand, so the delegate no longer finds it through
// cellForRow.
void UITableView::endDisplaying(const IndexPath& indexPath, const std::shared_ptr<UITableViewCell>& cell,
                                bool tell) {
    if (tell) {
        if (auto d = delegate()) {
            d->didEndDisplaying(*this, *cell, indexPath);
        }
    }
    enqueue(cell);
}

void UITableView::endDisplayingSupplement(long section, Supplement kind, const std::shared_ptr<UIView>& view,
                                          bool tell) {
    if (!view) {
        return;
    }
    if (tell) {
        if (auto d = delegate()) {
            if (kind == Supplement::header) {
                d->didEndDisplayingHeaderView(*this, *view, section);
            } else {
                d->didEndDisplayingFooterView(*this, *view, section);
            }
        }
    }
    view->removeFromSuperview();
    auto headerFooter = std::dynamic_pointer_cast<UITableViewHeaderFooterView>(view);
    // A plain view, or one the table built for a title, is just removed; views from a registered
    // factory go back to their queue.
    if (headerFooter && headerFooter->m_reusable && headerFooter->m_reuseIdentifier) {
        m_headerFooterQueues[*headerFooter->m_reuseIdentifier].push_back(headerFooter);
    }
}

// Each map is moved to a local before the delegate hears anything, so a callback that makes the
// table tile does not change the map being walked. The clear is there because a moved-from
// container is in no set state.
void UITableView::dropAllVisible(bool tell) {
    auto cells = std::move(m_visibleCells);
    m_visibleCells.clear();
    for (auto& [indexPath, cell] : cells) {
        endDisplaying(indexPath, cell, tell);
    }
    auto headers = std::move(m_headerViews);
    m_headerViews.clear();
    for (auto& [section, view] : headers) {
        endDisplayingSupplement(section, Supplement::header, view, tell);
    }
    auto footers = std::move(m_footerViews);
    m_footerViews.clear();
    for (auto& [section, view] : footers) {
        endDisplayingSupplement(section, Supplement::footer, view, tell);
    }
}

// --- tiling ----------------------------------------------------------------------------------

void UITableView::tile() {
    // The order below matters: drop what left, obtain and measure what came in, drop what
    // measuring pushed out, place the frames, and then tell the delegate. Calls that come back in
    // before the telling return here at once.
    if (m_tiling) {
        return;
    }
    m_tiling = true;
    // Holds the table for the length of the call, so that a delegate letting go of it does not
    // destroy it midway.
    auto keep = std::static_pointer_cast<UITableView>(weak_from_this().lock());
    const CGFloat heightBefore = m_contentHeight;
    // Read before anything is measured: an offset that fitted then may be pulled back at the end,
    // but not one already past the end in a bounce.
    const bool endFitted = contentOffset().y <= maximumContentOffset().y;
    // Kept storage (a tiling started by a delegate meanwhile allocates its own).
    std::vector<IndexPath> newCells = std::move(m_spareNewCells);
    std::vector<std::pair<long, Supplement>> newSupplements = std::move(m_spareNewSupplements);
    newCells.clear();
    newSupplements.clear();

    // Drops what left the viewport; a cell that never got willDisplay leaves silently.
    auto dropInvisible = [&] {
        const Rect vp = viewport();
        for (auto it = m_visibleCells.begin(); it != m_visibleCells.end();) {
            const auto& s = m_sections[static_cast<std::size_t>(it->first.section)];
            const auto r = static_cast<std::size_t>(it->first.row);
            if (meets(s.rowTops[r], s.rowHeights[r], vp)) {
                ++it;
                continue;
            }
            const IndexPath ip = it->first;
            const auto next = std::next(it);
            auto cell = m_spareCellNodes.take(m_visibleCells, it);
            it = next;
            // A row in newCells was obtained by this very tiling and still waits for willDisplay.
            // On the first call the list is empty, so each leaving cell is reported.
            const bool shown = std::find(newCells.begin(), newCells.end(), ip) == newCells.end();
            endDisplaying(ip, cell, shown);
        }
        auto dropSupplements = [&](std::map<long, std::shared_ptr<UIView>>& views, Supplement kind) {
            for (auto it = views.begin(); it != views.end();) {
                const auto& s = m_sections[static_cast<std::size_t>(it->first)];
                const bool header = kind == Supplement::header;
                if (meets(header ? s.top : s.footerTop, header ? s.headerHeight : s.footerHeight, vp)) {
                    ++it;
                    continue;
                }
                auto view = it->second;
                const long section = it->first;
                it = views.erase(it);
                const bool shown = std::find(newSupplements.begin(), newSupplements.end(),
                                             std::make_pair(section, kind)) == newSupplements.end();
                endDisplayingSupplement(section, kind, view, shown);
            }
        };
        dropSupplements(m_headerViews, Supplement::header);
        dropSupplements(m_footerViews, Supplement::footer);
    };
    // Cells that leave go back to their queues before new ones are asked for.
    dropInvisible();

    // Obtain what comes into view. Measuring a row or a supplement moves what follows at once,
    // so the walk goes on with the new positions; a pass that measured something is followed by
    // another, which finds what the moves brought into view.
    for (int pass = 0; pass < 16; ++pass) {
        // Rows and section views are marked measured before their height is taken, so none is
        // measured twice in these passes; the bound of 16 ends the loop in any case.
        bool moved = false;
        for (std::size_t si = 0; si < m_sections.size(); ++si) {
            const Rect vp = viewport();
            auto& s = m_sections[si];
            const long section = static_cast<long>(si);
            // Sections that just touch the viewport are still looked at, because an unmeasured
            // header or footer may sit exactly on its edge.
            if (s.bottom < vp.minY() || s.top > vp.maxY()) {
                continue;
            }
            auto wantSupplement = [&](Supplement kind) {
                const bool header = kind == Supplement::header;
                const CGFloat top = header ? s.top : s.footerTop;
                CGFloat& height = header ? s.headerHeight : s.footerHeight;
                bool& measured = header ? s.headerMeasured : s.footerMeasured;
                auto& views = header ? m_headerViews : m_footerViews;
                // A measured view must overlap the viewport, but an unmeasured one counts by its
                // top alone: its estimate may be 0, and meets would then never let it be made and
                // measured.
                const bool inView =
                    measured ? meets(top, height, vp) : (top >= vp.minY() && top <= vp.maxY());
                if (!inView || views.count(section)) {
                    return;
                }
                auto view = makeSupplement(section, kind);
                // Null is stored too, so that the delegate is not asked again for a section
                // without a view while its place stays in view.
                views[section] = view;
                if (view) {
                    newSupplements.emplace_back(section, kind);
                }
                if (!measured) {
                    measured = true;
                    const CGFloat h = view ? measureSupplement(*view) : 0;
                    if (h != height) {
                        height = h;
                        recomputePositions();
                        moved = true;
                    }
                }
            };
            wantSupplement(Supplement::header);
            // The first row whose bottom is below the viewport's top.
            auto first = std::upper_bound(s.rowTops.begin(), s.rowTops.end(), vp.minY());
            // Tops ascend, so the walk starts at the last row whose top is at or above the
            // viewport's. With tops 0, 44 and 88 and a viewport from 50, upper_bound finds 88 and
            // the step back gives row 1.
            std::size_t r =
                first == s.rowTops.begin() ? 0 : static_cast<std::size_t>(first - s.rowTops.begin()) - 1;
            // The tops are read afresh on each turn, since measuring a row moves the ones below
            // it: if a row estimated at 44 measures 80, the rest start 36 lower and fewer of them
            // fit.
            for (; r < s.rowTops.size() && s.rowTops[r] < vp.maxY(); ++r) {
                if (!meets(s.rowTops[r], s.rowHeights[r], vp)) {
                    continue;
                }
                const IndexPath ip = IndexPath::forRow(static_cast<long>(r), section);
                if (m_visibleCells.count(ip)) {
                    continue;
                }
                auto cell = makeCell(ip);
                addSubview(cell);
                m_spareCellNodes.put(m_visibleCells, ip, cell);
                newCells.push_back(ip);
                if (s.rowAutomatic[r] && !s.rowMeasured[r]) {
                    s.rowMeasured[r] = true;
                    const CGFloat h = measureCell(*cell);
                    if (h != s.rowHeights[r]) {
                        s.rowHeights[r] = h;
                        recomputePositions();
                        moved = true;
                    }
                }
            }
            wantSupplement(Supplement::footer);
        }
        if (!moved) {
            break;
        }
    }

    dropInvisible();
    placeVisible();
    // The bounds are recorded and the guard lifted before the delegate is told: a handler that
    // asks for a cell finds the table up to date, and one that scrolls gets a new tiling.
    m_tiledBounds = bounds();
    m_tiling = false;

    auto d = delegate();
    for (const auto& ip : newCells) {
        // Looked up again for each path, as a handler called for an earlier one may have scrolled
        // or reloaded the table and taken this cell away.
        auto it = m_visibleCells.find(ip);
        if (it == m_visibleCells.end()) {
            continue;
        }
        // enqueue cleared the selection of recycled cells, so it is put back from m_selected here,
        // before the delegate sees the cell.
        if (m_selected.count(ip) && !it->second->isSelected()) {
            it->second->setSelected(true, false);
        }
        if (d) {
            d->willDisplay(*this, *it->second, ip);
        }
    }
    for (const auto& [section, kind] : newSupplements) {
        auto& views = kind == Supplement::header ? m_headerViews : m_footerViews;
        auto it = views.find(section);
        if (d && it != views.end() && it->second) {
            if (kind == Supplement::header) {
                d->willDisplayHeaderView(*this, *it->second, section);
            } else {
                d->willDisplayFooterView(*this, *it->second, section);
            }
        }
    }

    // Rows measured shorter than their estimates may have pulled the end of the content above
    // the bottom of a viewport that fitted: at rest, the end goes back to the bottom.
    if (m_contentHeight < heightBefore && endFitted && !isDragging() && !isDecelerating()) {
        // For example, content of 1000 in a viewport of 400 without insets ends at offset 600; if
        // measuring leaves 900, the maximum is 500 and the offset goes there.
        const Point max = maximumContentOffset();
        if (contentOffset().y > max.y) {
            UIScrollView::setContentOffset({contentOffset().x, max.y});
            tile();
        }
    }
    m_spareNewCells = std::move(newCells);
    m_spareNewSupplements = std::move(newSupplements);
}

// Sets frames from m_sections and adds whatever visible view is not yet a subview, such as a
// section view just made, which makeSupplement does not add. The paths in the maps must still
// exist in m_sections.
void UITableView::placeVisible() {
    const CGFloat width = bounds().width();
    for (auto& [ip, cell] : m_visibleCells) {
        const auto& s = m_sections[static_cast<std::size_t>(ip.section)];
        const auto r = static_cast<std::size_t>(ip.row);
        cell->setFrame(Rect(0, s.rowTops[r], width, s.rowHeights[r]));
        if (cell->superview().get() != this) {
            addSubview(cell);
        }
    }
    for (auto& [section, view] : m_headerViews) {
        if (view) {
            const auto& s = m_sections[static_cast<std::size_t>(section)];
            view->setFrame(Rect(0, s.top, width, s.headerHeight));
            if (view->superview().get() != this) {
                addSubview(view);
            }
        }
    }
    for (auto& [section, view] : m_footerViews) {
        if (view) {
            const auto& s = m_sections[static_cast<std::size_t>(section)];
            view->setFrame(Rect(0, s.footerTop, width, s.footerHeight));
            if (view->superview().get() != this) {
                addSubview(view);
            }
        }
    }
    if (m_tableHeaderView) {
        m_tableHeaderView->setFrame(Rect(0, 0, width, m_tableHeaderHeight));
    }
    if (m_tableFooterView) {
        const CGFloat top = m_sections.empty() ? m_tableHeaderHeight : m_sections.back().bottom;
        m_tableFooterView->setFrame(Rect(0, top, width, m_tableFooterHeight));
    }
    if (m_backgroundView) {
        // The background takes the bounds, not the content's size, so it stays behind the viewport
        // as rows scroll over it.
        m_backgroundView->setFrame(bounds());
    }
}

void UITableView::clampOffset() {
    // Pulls the offset back into range after the content has shrunk. The base's setter is called
    // by name, passing by the override that tiles, because the callers tile right afterwards.
    const Point offset = contentOffset();
    const Point max = maximumContentOffset();
    const Point min = minimumContentOffset();
    const Point clamped{std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y)};
    if (!(clamped == offset)) {
        UIScrollView::setContentOffset(clamped, false);
    }
}

// --- queries ---------------------------------------------------------------------------------

long UITableView::numberOfSections() {
    loadIfNeeded();
    return static_cast<long>(m_sections.size());
}

long UITableView::numberOfRows(long section) {
    loadIfNeeded();
    if (section < 0 || section >= static_cast<long>(m_sections.size())) {
        fatal("UITableView: section " + std::to_string(section) + " does not exist");
    }
    return static_cast<long>(m_sections[static_cast<std::size_t>(section)].rowHeights.size());
}

std::shared_ptr<UITableViewCell> UITableView::cellForRow(const IndexPath& indexPath) {
    // Tiles first, so the answer matches the present bounds even when no layout has run yet. Rows
    // out of view give null, since no cell is kept for them.
    tileIfNeeded();
    auto it = m_visibleCells.find(indexPath);
    return it == m_visibleCells.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<UITableViewCell>> UITableView::visibleCells() {
    tileIfNeeded();
    std::vector<std::shared_ptr<UITableViewCell>> cells;
    cells.reserve(m_visibleCells.size());
    for (const auto& [ip, cell] : m_visibleCells) {
        cells.push_back(cell);
    }
    return cells;
}

std::vector<IndexPath> UITableView::indexPathsForVisibleRows() {
    tileIfNeeded();
    std::vector<IndexPath> paths;
    paths.reserve(m_visibleCells.size());
    for (const auto& [ip, cell] : m_visibleCells) {
        paths.push_back(ip);
    }
    return paths;
}

std::optional<IndexPath> UITableView::indexPath(const UITableViewCell& cell) {
    tileIfNeeded();
    for (const auto& [ip, visible] : m_visibleCells) {
        if (visible.get() == &cell) {
            return ip;
        }
    }
    return std::nullopt;
}

std::optional<IndexPath> UITableView::indexPathForRow(Point point) {
    loadIfNeeded();
    for (std::size_t si = 0; si < m_sections.size(); ++si) {
        const auto& s = m_sections[si];
        // Ranges are half-open: at y 88, between rows that start at 44 and 88, the lower one is
        // chosen. A point on a section's header or footer is in the section but in no row, and
        // ends in none. x is not looked at.
        if (point.y < s.top || point.y >= s.bottom) {
            continue;
        }
        for (std::size_t r = 0; r < s.rowTops.size(); ++r) {
            if (point.y >= s.rowTops[r] && point.y < s.rowTops[r] + s.rowHeights[r]) {
                return IndexPath::forRow(static_cast<long>(r), static_cast<long>(si));
            }
        }
    }
    return std::nullopt;
}

std::shared_ptr<UIView> UITableView::headerView(long section) {
    tileIfNeeded();
    auto it = m_headerViews.find(section);
    return it == m_headerViews.end() ? nullptr : it->second;
}

std::shared_ptr<UIView> UITableView::footerView(long section) {
    tileIfNeeded();
    auto it = m_footerViews.find(section);
    return it == m_footerViews.end() ? nullptr : it->second;
}

// --- selection -------------------------------------------------------------------------------

void UITableView::selectRow(const std::optional<IndexPath>& indexPath, bool animated,
                            UITableViewScrollPosition position) {
    // Selecting from code changes the same state as a tap, but sends the delegate no select or
    // deselect calls.
    loadIfNeeded();
    if (!indexPath) {
        for (const auto& ip : indexPathsForSelectedRows()) {
            deselectRow(ip, animated);
        }
        return;
    }
    if (!isValid(*indexPath)) {
        return;
    }
    if (!allowsMultipleSelection) {
        for (const auto& ip : indexPathsForSelectedRows()) {
            if (!(ip == *indexPath)) {
                deselectRow(ip, animated);
            }
        }
    }
    // Stored before the cell is asked for: cellForRow may tile, and tile selects new cells from
    // m_selected. A row out of view keeps its selection here until it comes in.
    m_selected.insert(*indexPath);
    if (auto cell = cellForRow(*indexPath)) {
        cell->setSelected(true, animated);
    }
    if (position != UITableViewScrollPosition::none) {
        scrollToRow(*indexPath, position, animated);
    }
}

void UITableView::deselectRow(const IndexPath& indexPath, bool animated) {
    if (!m_selected.erase(indexPath)) {
        return;
    }
    auto it = m_visibleCells.find(indexPath);
    if (it != m_visibleCells.end()) {
        it->second->setSelected(false, animated);
    }
}

std::optional<IndexPath> UITableView::indexPathForSelectedRow() const {
    if (m_selected.empty()) {
        return std::nullopt;
    }
    return *m_selected.begin();
}

std::vector<IndexPath> UITableView::indexPathsForSelectedRows() const {
    return {m_selected.begin(), m_selected.end()};
}

// Plays a whole tap in one call: highlight on and off, then selection, telling the delegate after
// each change. True means the tap was taken, even when it deselected the row; false means the row
// has no visible cell or selection is off.
bool UITableView::userTapRow(const IndexPath& indexPath) {
    auto cell = cellForRow(indexPath);
    if (!cell || !allowsSelection) {
        return false;
    }
    auto keep = std::static_pointer_cast<UITableView>(weak_from_this().lock());
    auto d = delegate();
    std::optional<bool> highlight = d ? d->shouldHighlightRowAt(*this, indexPath) : std::nullopt;
    if (highlight.value_or(true)) {
        cell->setHighlighted(true, false);
        if (d) {
            d->didHighlightRowAt(*this, indexPath);
        }
        cell->setHighlighted(false, false);
        if (d) {
            d->didUnhighlightRowAt(*this, indexPath);
        }
    }
    // With multiple selection a second tap takes the row's selection away; with single selection
    // the row stays selected and the delegate hears didSelectRowAt again.
    if (allowsMultipleSelection && m_selected.count(indexPath)) {
        deselectRow(indexPath, false);
        if (d) {
            d->didDeselectRowAt(*this, indexPath);
        }
        return true;
    }
    if (!allowsMultipleSelection) {
        for (const auto& ip : indexPathsForSelectedRows()) {
            if (!(ip == indexPath)) {
                deselectRow(ip, false);
                if (d) {
                    d->didDeselectRowAt(*this, ip);
                }
            }
        }
    }
    m_selected.insert(indexPath);
    cell->setSelected(true, false);
    if (d) {
        d->didSelectRowAt(*this, indexPath);
    }
    return true;
}

// --- reloads ---------------------------------------------------------------------------------

void UITableView::reloadData() {
    ++m_reloadDataCount;
    const bool wasLoaded = m_loaded;
    // Set before anything is read, because a data source or delegate may query the table while
    // answering, and loadIfNeeded would then start another reload.
    m_loaded = true;
    if (wasLoaded) {
        // Must come before rebuildGeometry: tile looks up each visible path in m_sections, and
        // with 10 rows cut to 3, a cell kept for row 7 would index past the end.
        dropAllVisible(true);
    }
    m_selected.clear();
    rebuildGeometry();
    // Fewer rows may leave the offset past the end; it is corrected first, so that tile fetches
    // cells for the final viewport.
    clampOffset();
    tile();
}

// Swaps the cells of the given rows without reading the counts again; the animation is not used. A
// visible row's cell is released, and the tile at the end asks the data source for a new one,
// which may be the same object recycled.
void UITableView::reloadRows(const std::vector<IndexPath>& indexPaths, UITableViewRowAnimation) {
    if (!m_loaded) {
        reloadData();
        return;
    }
    for (const auto& ip : indexPaths) {
        if (!isValid(ip)) {
            fatal("UITableView: reloading row " + std::to_string(ip.row) + " of section " +
                  std::to_string(ip.section) + ", which does not exist");
        }
        auto it = m_visibleCells.find(ip);
        if (it == m_visibleCells.end()) {
            // Off screen: only its height is read again when it comes into view.
            readRowHeight(ip, m_sections[static_cast<std::size_t>(ip.section)], false);
            continue;
        }
        auto cell = it->second;
        m_visibleCells.erase(it);
        endDisplaying(ip, cell, true);
        // A self-sizing row goes back to its estimate here, and tile measures it again with the
        // new cell.
        readRowHeight(ip, m_sections[static_cast<std::size_t>(ip.section)], false);
    }
    recomputePositions();
    tile();
}

void UITableView::beginUpdates() {
    ++m_beginUpdatesCount;
    ++m_updateDepth;
    loadIfNeeded();
}

void UITableView::endUpdates() {
    ++m_endUpdatesCount;
    if (m_updateDepth == 0) {
        fatal("UITableView: endUpdates without beginUpdates");
    }
    // Calls nest, and the work waits for the outermost end: at depth 2, the first endUpdates
    // brings it to 1 and returns.
    if (--m_updateDepth > 0) {
        return;
    }
    // Heights are read again; visible self-sizing rows are measured again with their cells.
    for (std::size_t si = 0; si < m_sections.size(); ++si) {
        // Counts stay as they are: heights alone are read, and visible cells are kept rather than
        // asked for again.
        auto& s = m_sections[si];
        readSupplementHeight(static_cast<long>(si), Supplement::header, s);
        readSupplementHeight(static_cast<long>(si), Supplement::footer, s);
        // Reading may have put an automatic height back to its estimate. tile does not measure a
        // view already in the map, so the ones on screen are measured here.
        if (m_headerViews.count(static_cast<long>(si)) && !s.headerMeasured) {
            auto view = m_headerViews[static_cast<long>(si)];
            s.headerHeight = view ? measureSupplement(*view) : 0;
            s.headerMeasured = true;
        }
        if (m_footerViews.count(static_cast<long>(si)) && !s.footerMeasured) {
            auto view = m_footerViews[static_cast<long>(si)];
            s.footerHeight = view ? measureSupplement(*view) : 0;
            s.footerMeasured = true;
        }
        for (std::size_t r = 0; r < s.rowHeights.size(); ++r) {
            readRowHeight(IndexPath::forRow(static_cast<long>(r), static_cast<long>(si)), s, true);
        }
    }
    for (auto& [ip, cell] : m_visibleCells) {
        auto& s = m_sections[static_cast<std::size_t>(ip.section)];
        const auto r = static_cast<std::size_t>(ip.row);
        // Measured again even if measured before, as the cell's content may have changed. If a row
        // grows from 44 to 120, those below move down by 76 and tile drops any pushed out.
        if (s.rowAutomatic[r]) {
            s.rowHeights[r] = measureCell(*cell);
            s.rowMeasured[r] = true;
        }
    }
    recomputePositions();
    clampOffset();
    tile();
}

// --- scrolling -------------------------------------------------------------------------------

void UITableView::setContentOffset(Point offset, bool animated) {
    UIScrollView::setContentOffset(offset, animated);
    // Tiles at once rather than at the next layout, so cells are in place when the call returns.
    // Before the first load there is no geometry to tile with.
    if (m_loaded) {
        tileIfNeeded();
    }
}

void UITableView::scrollToRow(const IndexPath& indexPath, UITableViewScrollPosition position, bool animated) {
    tileIfNeeded();
    if (!isValid(indexPath)) {
        fatal("UITableView: scrolling to row " + std::to_string(indexPath.row) + " of section " +
              std::to_string(indexPath.section) + ", which does not exist");
    }
    // Called twice, each time on the present geometry. With a viewport 400 high and a row from 440
    // to 484, top gives 440, middle 462 - 200 = 262 and bottom 484 - 400 = 84, each then clamped
    // to the scroll range.
    auto target = [&]() {
        const Rect row = rectForRow(indexPath);
        const CGFloat height = bounds().height();
        const Point offset = contentOffset();
        CGFloat y = offset.y;
        switch (position) {
            case UITableViewScrollPosition::top:
                y = row.minY();
                break;
            case UITableViewScrollPosition::middle:
                y = row.midY() - height / 2;
                break;
            case UITableViewScrollPosition::bottom:
                y = row.maxY() - height;
                break;
            case UITableViewScrollPosition::none:
                // Moves as little as needed, and not at all for a row in full view. From offset
                // 100 with height 400, a row from 480 to 524 ends 24 below the edge, so y becomes
                // 124.
                if (row.minY() < offset.y) {
                    y = row.minY();
                } else if (row.maxY() > offset.y + height) {
                    y = row.maxY() - height;
                }
                break;
        }
        const Point min = minimumContentOffset();
        const Point max = maximumContentOffset();
        return Point{offset.x, std::clamp(y, min.y, max.y)};
    };
    setContentOffset(target(), animated);
    // Rows measured on the way may have moved the target once more.
    const Point again = target();
    if (!(again == contentOffset())) {
        setContentOffset(again, false);
    }
}

// --- appearance ------------------------------------------------------------------------------

void UITableView::setBackgroundView(std::shared_ptr<UIView> view) {
    listparts::replaceBackgroundView(*this, m_backgroundView, std::move(view), bounds());
}

void UITableView::setTableHeaderView(std::shared_ptr<UIView> view) {
    if (m_tableHeaderView) {
        m_tableHeaderView->removeFromSuperview();
    }
    m_tableHeaderView = std::move(view);
    // The height is taken from the frame at this moment, and placeVisible keeps setting it; to
    // change it, resize the view and set it again.
    m_tableHeaderHeight = m_tableHeaderView ? m_tableHeaderView->frame().height() : 0;
    if (m_tableHeaderView) {
        addSubview(m_tableHeaderView);
    }
    if (m_loaded) {
        recomputePositions();
        tile();
    }
}

void UITableView::setTableFooterView(std::shared_ptr<UIView> view) {
    if (m_tableFooterView) {
        m_tableFooterView->removeFromSuperview();
    }
    m_tableFooterView = std::move(view);
    // Taken once, as for the header; the footer changes the content's height but no section's top.
    m_tableFooterHeight = m_tableFooterView ? m_tableFooterView->frame().height() : 0;
    if (m_tableFooterView) {
        addSubview(m_tableFooterView);
    }
    if (m_loaded) {
        recomputePositions();
        tile();
    }
}

std::shared_ptr<UISwipeActionsConfiguration> UITableView::swipeActionsConfiguration(
    const IndexPath& indexPath, bool leading) {
    auto d = delegate();
    if (!d) {
        return nullptr;
    }
    auto answer = leading ? d->leadingSwipeActionsConfigurationForRowAt(*this, indexPath)
                          : d->trailingSwipeActionsConfigurationForRowAt(*this, indexPath);
    // No delegate, no answer and an answer that holds null all come out as null.
    return answer ? *answer : nullptr;
}

void UITableView::layoutSubviews() {
    UIView::layoutSubviews();
    if (!m_loaded) {
        // Without a data source the table stays unloaded, so one that arrives later still gets a
        // full first load.
        if (dataSource()) {
            reloadData();
        }
        return;
    }
    tileIfNeeded();
    // tileIfNeeded does not place anything while the bounds are unchanged, so frames altered since
    // the last tiling are put right here.
    placeVisible();
}

void UITableView::touchesEnded(const TouchSet& touches) {
    auto cell = listparts::tappedCell<UITableViewCell>(*this, touches);
    const auto path = cell ? indexPath(*cell) : std::nullopt;
    if (path) {
        userTapRow(*path);
    }
}

}  // namespace pf
