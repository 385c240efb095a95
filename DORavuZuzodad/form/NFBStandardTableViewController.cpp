/*
 * Answers the table's questions (counts, cells, headers, footer titles, height estimates) by
 * looking up the section or row at the given index in content. A refresh replaces content,
 * registers the nibs it names and only then reloads, because the reload brings the table back into
 * these methods, which dequeue reusable views. Heights are noted as cells and headers leave the
 * screen and are read back as estimates. A tap goes from the index path to the row's block, whose
 * completion returns to the table by that same path.
 */
#include "DORavuZuzodad/form/NFBStandardTableViewController.hpp"

#include <set>

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "DORavuZuzodad/form/NFBCell.hpp"
#include "DORavuZuzodad/form/NFBEditableCell.hpp"
#include "DORavuZuzodad/form/NFBHeaderSection.hpp"
#include "DORavuZuzodad/form/NFBRowContext.hpp"
#include "DORavuZuzodad/form/NFBSectionContext.hpp"
#include "DORavuZuzodad/form/NFBTheme.hpp"
#include "platform/runtime/ContentSizeCategory.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/NotificationCenter.hpp"

// The theme pointer is copied here, so putting another table theme into NFBTheme later does not
// reach this controller.
NFBStandardTableViewController::NFBStandardTableViewController(pf::UITableViewStyle style)
    : pf::UITableViewController(style), tableViewTheme(NFBTheme::shared()->tableViewTheme) {}

NFBStandardTableViewController::NFBStandardTableViewController(std::optional<std::string> nibName,
                                                               std::shared_ptr<pf::Bundle> bundle)
    : pf::UITableViewController(std::move(nibName), std::move(bundle)),
      tableViewTheme(NFBTheme::shared()->tableViewTheme) {}

// The observation ends with its token.
NFBStandardTableViewController::~NFBStandardTableViewController() = default;

std::shared_ptr<NFBStandardTableViewController> NFBStandardTableViewController::sharedSelf() {
    // The result shares ownership with the existing pointers, so the controller must already be
    // held by a shared_ptr; inside a constructor it is not yet.
    return std::static_pointer_cast<NFBStandardTableViewController>(
        std::static_pointer_cast<pf::UIViewController>(shared_from_this()));
}

void NFBStandardTableViewController::viewDidLoad() {
    pf::UITableViewController::viewDidLoad();
    auto table = tableView();
    table->rowHeight = pf::UITableViewAutomaticDimension;
    table->sectionHeaderHeight = pf::UITableViewAutomaticDimension;
    table->sectionFooterHeight = pf::UITableViewAutomaticDimension;
    table->separatorInset = pf::EdgeInsets{0, 15, 0, 0};
    table->setBackgroundColor(tableViewTheme->backgroundColor);
    table->separatorColor = tableViewTheme->separatorColor;
    // The controller owns the token that ends the observation. A callback holding the controller
    // strongly could keep it alive, and the token would then never be released.
    std::weak_ptr<NFBStandardTableViewController> weakSelf = sharedSelf();
    m_contentSizeToken = pf::NotificationCenter::defaultCenter()->addObserver(
        std::weak_ptr<const void>(weakSelf), pf::kContentSizeCategoryDidChangeNotification,
        [weakSelf](const pf::Notification&) {
            if (auto self = weakSelf.lock()) {
                self->changeInPreferredContentSize();
            }
        });
}

void NFBStandardTableViewController::registerCell() {
    // The set removes repeats: rows naming A, B, A lead to two registrations.
    std::set<std::string> names;
    for (const auto& section : content) {
        for (const auto& row : section->content) {
            names.insert(row->xibName());
        }
    }
    auto table = tableView();
    for (const auto& name : names) {
        table->registerNib(DORavuZuzodadNib(name), name);
    }
}

void NFBStandardTableViewController::registerHeaderFooterView() {
    std::set<std::string> names;
    for (const auto& section : content) {
        // Names are taken even from sections that need no header at the moment, so one that gains
        // a title later finds its nib registered at the next reload.
        names.insert(section->headerXibName());
        names.insert(section->footerXibName());
    }
    auto table = tableView();
    for (const auto& name : names) {
        table->registerHeaderFooterNib(DORavuZuzodadNib(name), name);
    }
}

void NFBStandardTableViewController::updateUI() {
    // Must come first, since both registrations walk content.
    content = buildModel();
    registerCell();
    registerHeaderFooterView();
    tableView()->reloadData();
}

std::optional<pf::IndexPath> NFBStandardTableViewController::nextIndex(const pf::IndexPath& index) {
    auto table = tableView();
    if (index.row + 1 < numberOfRowsInSection(*table, index.section)) {
        return pf::IndexPath::forRow(index.row + 1, index.section);
    }
    const long next = index.section + 1;
    // The section count comes from the table but the row counts from content, so call this only
    // when the table has been reloaded since content last changed.
    if (next >= table->numberOfSections()) {
        return std::nullopt;
    }
    if (numberOfRowsInSection(*table, next) > 0) {
        return pf::IndexPath::forRow(0, next);
    }
    // The next section is empty, so the search goes on from it. With sections of 2, 0 and 3 rows,
    // the step from section 0, row 1 lands here with section 1, row 0; 1 < 0 fails, section 2 has
    // rows, and the result is section 2, row 0. From section 2, row 2, the next section would be 3
    // of 3, so there is none.
    return nextIndex(pf::IndexPath::forRow(0, next));
}

std::shared_ptr<NFBRow> NFBStandardTableViewController::rowFromTag(const std::string& tag) {
    for (const auto& section : content) {
        for (const auto& row : section->content) {
            if (row->tag == tag) {
                return row;
            }
        }
    }
    return nullptr;
}

std::optional<pf::IndexPath> NFBStandardTableViewController::indexPath(const NFBRow& row) {
    for (std::size_t s = 0; s < content.size(); ++s) {
        const auto& rows = content[s]->content;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            // Compares addresses, not contents: once buildModel() has made new rows, a row kept
            // from the old form is no longer found.
            if (rows[r].get() == &row) {
                return pf::IndexPath::forRow(static_cast<long>(r), static_cast<long>(s));
            }
        }
    }
    return std::nullopt;
}

void NFBStandardTableViewController::deselectAll(const std::optional<pf::IndexPath>& index) {
    auto table = tableView();
    // Stays null without an index or when that row is off screen; then no cell is spared below.
    std::shared_ptr<pf::UITableViewCell> kept = index ? table->cellForRow(*index) : nullptr;
    for (const auto& cell : table->visibleCells()) {
        auto editable = std::dynamic_pointer_cast<NFBEditableCell>(cell);
        if (!editable || (kept && kept == cell)) {
            continue;
        }
        editable->setEditMode(false, true);
    }
}

std::shared_ptr<NFBRow> NFBStandardTableViewController::row(const pf::IndexPath& index) {
    // An index path left over from an earlier form fails here, before the vectors are read.
    pf::precondition(index.section >= 0 && static_cast<std::size_t>(index.section) < content.size(),
                     "NFBStandardTableViewController: no section at that index");
    const auto& rows = content[static_cast<std::size_t>(index.section)]->content;
    pf::precondition(index.row >= 0 && static_cast<std::size_t>(index.row) < rows.size(),
                     "NFBStandardTableViewController: no row at that index");
    return rows[static_cast<std::size_t>(index.row)];
}

long NFBStandardTableViewController::numberOfSections(pf::UITableView&) {
    return static_cast<long>(content.size());
}

long NFBStandardTableViewController::numberOfRowsInSection(pf::UITableView&, long section) {
    pf::precondition(section >= 0 && static_cast<std::size_t>(section) < content.size(),
                     "NFBStandardTableViewController: no section at that index");
    return static_cast<long>(content[static_cast<std::size_t>(section)]->content.size());
}

std::shared_ptr<pf::UITableViewCell> NFBStandardTableViewController::cellForRowAt(
    pf::UITableView& tableView, const pf::IndexPath& indexPath) {
    auto formRow = row(indexPath);
    auto cell = tableView.dequeueReusableCell<NFBCell>(formRow->nkfCellIdentifier(), indexPath);
    auto self = sharedSelf();
    cell->setup(formRow, self, false);
    auto context = std::make_shared<NFBRowContext>(indexPath, formRow, self);
    // Runs after setup(), so what the block changes on the cell is not overwritten by it.
    if (formRow->updateCellBlock) {
        formRow->updateCellBlock(cell, context);
    }
    return cell;
}

void NFBStandardTableViewController::didSelectRowAt(pf::UITableView& tableView,
                                                    const pf::IndexPath& indexPath) {
    // Comes before the check for a block, so a tap on a row without one still ends editing in the
    // other cells.
    deselectAll(indexPath);
    auto formRow = row(indexPath);
    if (!formRow->selectionBlock) {
        return;
    }
    auto context = std::make_shared<NFBRowContext>(indexPath, formRow, sharedSelf());
    // The completion holds the table weakly: a completion called after the screen went does
    // nothing.
    std::weak_ptr<pf::UITableView> weakTable =
        std::static_pointer_cast<pf::UITableView>(tableView.shared_from_this());
    // The path is captured by value, and it is checked section first, because a row count can only
    // be asked of a section that exists. In a table whose section 1 has shrunk to 3 rows, a
    // completion for section 1, row 3 stops at 3 >= 3.
    auto completion = [weakTable, indexPath] {
        auto table = weakTable.lock();
        if (!table) {
            return;
        }
        // The form may have changed since the tap: a row that is no longer there is not
        // reloaded (reloading it would stop the program).
        if (indexPath.section >= table->numberOfSections() ||
            indexPath.row >= table->numberOfRows(indexPath.section)) {
            return;
        }
        // The cell must hear of the change before the reload, which may put another cell in its
        // place. A row that is off screen has no cell, and only the reload is asked for.
        if (auto cell = std::dynamic_pointer_cast<NFBCell>(table->cellForRow(indexPath))) {
            cell->someDataHasChanged();
        }
        table->reloadRows({indexPath}, pf::UITableViewRowAnimation::automatic);
    };
    // A copy: the block may replace the row's block.
    auto block = formRow->selectionBlock;
    block(context, completion);
}

std::optional<std::string> NFBStandardTableViewController::titleForFooterInSection(pf::UITableView&,
                                                                                   long section) {
    return content[static_cast<std::size_t>(section)]->footerTitle;
}

std::shared_ptr<pf::UIView> NFBStandardTableViewController::viewForHeaderInSection(pf::UITableView& tableView,
                                                                                   long sectionIndex) {
    const auto& section = content[static_cast<std::size_t>(sectionIndex)];
    // Sections turned away here are the ones estimated at height 0 until a height has been
    // recorded for them.
    if (!section->needHeader()) {
        return nullptr;
    }
    auto header = std::dynamic_pointer_cast<NFBHeaderSection>(
        tableView.dequeueReusableHeaderFooterView(section->headerXibName()));
    // The cast yields null both when nothing was dequeued and when the view has another class, so
    // a custom header nib must contain an NFBHeaderSection or a subclass of it.
    if (!header) {
        pf::fatal("NFBStandardTableViewController: the header \"" + section->headerXibName() +
                  "\" is not an NFBHeaderSection");
    }
    auto context = std::make_shared<NFBSectionContext>(sectionIndex, section, sharedSelf());
    header->setup(context);
    // After setup(), so the block has the last word on the header's look.
    if (section->willAppearHeaderBlock) {
        section->willAppearHeaderBlock(header, context);
    }
    return header;
}

std::optional<pf::CGFloat> NFBStandardTableViewController::heightForHeaderInSection(pf::UITableView&, long) {
    return pf::UITableViewAutomaticDimension;
}

std::optional<pf::CGFloat> NFBStandardTableViewController::estimatedHeightForHeaderInSection(pf::UITableView&,
                                                                                             long section) {
    // A recorded height wins over the defaults: a header that left the screen 38 high is estimated
    // at 38, an unseen one at 25. The real height is automatic, so an outdated entry only affects
    // the estimate.
    if (auto found = headerHeights.find(section); found != headerHeights.end()) {
        return found->second;
    }
    return content[static_cast<std::size_t>(section)]->needHeader() ? kEstimatedHeaderHeight : 0;
}

void NFBStandardTableViewController::didEndDisplaying(pf::UITableView&, pf::UITableViewCell& cell,
                                                      const pf::IndexPath& indexPath) {
    // The path serves only as a map key and is not looked up in content, so it may already lie
    // outside a form that has just shrunk.
    cellHeights[indexPath] = cell.frame().height();
}

void NFBStandardTableViewController::didEndDisplayingHeaderView(pf::UITableView&, pf::UIView& view,
                                                                long sectionIndex) {
    // updateUI() replaces content before the table reloads, so a header of the old form can be
    // reported late. After going from 3 sections to 1, a report for section 2 is dropped: no
    // height is stored and no block runs.
    if (sectionIndex < 0 || static_cast<std::size_t>(sectionIndex) >= content.size()) {
        return;
    }
    headerHeights[sectionIndex] = view.frame().height();
    const auto& section = content[static_cast<std::size_t>(sectionIndex)];
    auto context = std::make_shared<NFBSectionContext>(sectionIndex, section, sharedSelf());
    auto header = std::dynamic_pointer_cast<NFBHeaderSection>(view.shared_from_this());
    // The height above is kept for views of other classes too, but the block needs a real
    // NFBHeaderSection.
    if (header && section->didDisappearHeaderBlock) {
        section->didDisappearHeaderBlock(header, context);
    }
}

std::optional<pf::CGFloat> NFBStandardTableViewController::estimatedHeightForRowAt(
    pf::UITableView&, const pf::IndexPath& indexPath) {
    // Rows that have not yet left the screen fall back to the theme's minimum, 44 unless the host
    // changed it.
    if (auto found = cellHeights.find(indexPath); found != cellHeights.end()) {
        return found->second;
    }
    return tableViewTheme->minCellHeight;
}
