/*
 * Turns groups of items into a selectable form and keeps the selection in two shapes, an ordered
 * vector and a set, that change together in setCurrentSelectionIds. A refresh runs from
 * possibleValueSection through id generation and the search filter into searchedContent, from
 * which buildModel makes the rows. A tap runs the other way: a row's closure reaches didSelect,
 * which stores the new selection, updates the form and then calls the closures. The factories fill
 * the fields before the view loads, because viewDidLoad reads the title, the button option and the
 * search flag.
 */
#include "DORavuZuzodad/choice/NFBChoiceController.hpp"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "DORavuZuzodad/form/NFBRowContext.hpp"
#include "DORavuZuzodad/rows/NFBMultipleSelectionRow.hpp"
#include "DORavuZuzodad/rows/NFBStandardRow.hpp"
#include "NKExtensions/core/StringHelpers.hpp"
#include "NKExtensions/widgets/NKEmptyView.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/runtime/Trace.hpp"
#include "platform/ui/controllers/UIBarButtonItem.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"
#include "platform/ui/controllers/UINavigationItem.hpp"
#include "platform/values/Text.hpp"

namespace {

constexpr pf::CGFloat kImageSide = 24;

// Only the text is lower-cased here, so the caller must pass a search that is lower case already:
// "Paris" is found by "ar" but not by "AR". A missing text counts as an empty one.
bool contains(const std::optional<std::string>& text, const std::string& lowerCasedSearch) {
    return pf::text::lowercased(text.value_or("")).find(lowerCasedSearch) != std::string::npos;
}

}  // namespace

NFBChoiceController::NFBChoiceController(pf::UITableViewStyle style) : NFBStandardTableViewController(style) {
    setDefaults();
}

NFBChoiceController::NFBChoiceController(std::optional<std::string> nibName,
                                         std::shared_ptr<pf::Bundle> bundle)
    : NFBStandardTableViewController(std::move(nibName), std::move(bundle)) {
    setDefaults();
}

NFBChoiceController::~NFBChoiceController() {
    pf::trace("NFBChoiceController deallocated.");
}

// Both constructors come through here, so the image size is set however the screen is made.
// buildModel hands this one attribute object to every standard row.
void NFBChoiceController::setDefaults() {
    cellImageAttribute = std::make_shared<NFBImageAttribute>(pf::Size{kImageSide, kImageSide});
}

std::shared_ptr<NFBChoiceController> NFBChoiceController::self() {
    return std::static_pointer_cast<NFBChoiceController>(sharedSelf());
}

// --- factories ---

std::shared_ptr<NFBChoiceController> NFBChoiceController::simpleChoiceController(
    std::optional<std::string> pickerTitle, Items possibleValues, std::optional<std::string> selectedId,
    bool selectionCanBeEmpty, bool searchAvailable, pf::UITableViewStyle tableViewStyle,
    DismissBlock dismissBlock) {
    Groups groups{std::make_shared<NFBSimpleGroup>(std::nullopt, std::move(possibleValues))};
    return simpleChoiceController(std::move(pickerTitle), std::move(groups), std::move(selectedId),
                                  selectionCanBeEmpty, searchAvailable, tableViewStyle,
                                  std::move(dismissBlock));
}

std::shared_ptr<NFBChoiceController> NFBChoiceController::simpleChoiceController(
    std::optional<std::string> pickerTitle, Items possibleValues, std::optional<std::string> selectedId,
    DismissBlock dismissBlock) {
    return simpleChoiceController(std::move(pickerTitle), std::move(possibleValues), std::move(selectedId),
                                  false, false, pf::UITableViewStyle::plain, std::move(dismissBlock));
}

std::shared_ptr<NFBChoiceController> NFBChoiceController::simpleChoiceController(
    std::optional<std::string> pickerTitle, Groups possibleValues, std::optional<std::string> selectedId,
    bool selectionCanBeEmpty, bool searchAvailable, pf::UITableViewStyle tableViewStyle,
    DismissBlock dismissBlock) {
    auto controller = pf::UIViewController::make<NFBChoiceController>(tableViewStyle);
    controller->pickerTitle = std::move(pickerTitle);
    controller->possibleValueSection = std::move(possibleValues);
    // Without a selectedId the list opens with nothing checked, even when selectionCanBeEmpty is
    // false: that flag decides what a tap may do, not how the list starts.
    if (selectedId) {
        controller->setCurrentSelectionIds({*selectedId});
    }
    controller->dismissBlock = std::move(dismissBlock);
    // Set after the selection, so the updateRightButton call made by setCurrentSelectionIds above
    // still sees the option none. The button appears when viewDidLoad calls updateRightButton
    // again.
    controller->optionHelper =
        selectionCanBeEmpty ? NFBChoiceOptionHelper::resetButton : NFBChoiceOptionHelper::none;
    controller->selectionCanBeEmpty = selectionCanBeEmpty;
    controller->searchAvailable = searchAvailable;
    return controller;
}

std::shared_ptr<NFBChoiceController> NFBChoiceController::simpleChoiceController(
    std::optional<std::string> pickerTitle, Groups possibleValues, std::optional<std::string> selectedId,
    DismissBlock dismissBlock) {
    return simpleChoiceController(std::move(pickerTitle), std::move(possibleValues), std::move(selectedId),
                                  false, false, pf::UITableViewStyle::grouped, std::move(dismissBlock));
}

std::shared_ptr<NFBChoiceController> NFBChoiceController::multipleChoiceController(
    std::optional<std::string> pickerTitle, NFBChoiceOptionHelper optionButton, Items possibleValues,
    std::optional<std::vector<std::string>> selectedIds, pf::UITableViewStyle tableViewStyle,
    DismissMultipleBlock dismissBlock) {
    Groups groups{std::make_shared<NFBSimpleGroup>(std::nullopt, std::move(possibleValues))};
    return multipleChoiceController(std::move(pickerTitle), optionButton, std::move(groups),
                                    std::move(selectedIds), tableViewStyle, std::move(dismissBlock));
}

std::shared_ptr<NFBChoiceController> NFBChoiceController::multipleChoiceController(
    std::optional<std::string> pickerTitle, Items possibleValues,
    std::optional<std::vector<std::string>> selectedIds, DismissMultipleBlock dismissBlock) {
    return multipleChoiceController(std::move(pickerTitle), NFBChoiceOptionHelper::none,
                                    std::move(possibleValues), std::move(selectedIds),
                                    pf::UITableViewStyle::plain, std::move(dismissBlock));
}

std::shared_ptr<NFBChoiceController> NFBChoiceController::multipleChoiceController(
    std::optional<std::string> pickerTitle, NFBChoiceOptionHelper optionButton, Groups possibleValues,
    std::optional<std::vector<std::string>> selectedIds, pf::UITableViewStyle tableViewStyle,
    DismissMultipleBlock dismissBlock) {
    auto controller = pf::UIViewController::make<NFBChoiceController>(tableViewStyle);
    controller->pickerTitle = std::move(pickerTitle);
    // didSelect checks isMultipleChoice() first and does not read this flag while
    // dismissMultipleBlock is set. It counts only if an empty closure was passed: the list then
    // acts as a single choice that a second tap can clear.
    controller->selectionCanBeEmpty = true;
    controller->possibleValueSection = std::move(possibleValues);
    controller->setCurrentSelectionIds(selectedIds.value_or(std::vector<std::string>{}));
    controller->dismissMultipleBlock = std::move(dismissBlock);
    controller->optionHelper = optionButton;
    return controller;
}

std::shared_ptr<NFBChoiceController> NFBChoiceController::multipleChoiceController(
    std::optional<std::string> pickerTitle, Groups possibleValues,
    std::optional<std::vector<std::string>> selectedIds, DismissMultipleBlock dismissBlock) {
    return multipleChoiceController(std::move(pickerTitle), NFBChoiceOptionHelper::selectDeselectAll,
                                    std::move(possibleValues), std::move(selectedIds),
                                    pf::UITableViewStyle::grouped, std::move(dismissBlock));
}

// --- loading ---

void NFBChoiceController::viewDidLoad() {
    NFBStandardTableViewController::viewDidLoad();
    auto item = navigationItem();
    // Large titles exist from iOS 11 on, hence the version check before the property is touched.
    if (pf::PlatformInfo::current().osMajor >= 11) {
        item->largeTitleDisplayMode = pf::UILargeTitleDisplayMode::never;
    }
    // UIKit takes the back button of a screen pushed on top of this one from this item. The single
    // space leaves the arrow without a title, and with no target or action the navigation
    // controller does its usual pop.
    auto back = std::make_shared<pf::UIBarButtonItem>(std::optional<std::string>(" "),
                                                      pf::UIBarButtonItemStyle::plain, nullptr, std::nullopt);
    back->accessibilityIdentifier = "ChoiceControllerBackButton";
    item->backBarButtonItem = back;
    setTitle(pickerTitle);
    // An empty footer keeps a plain table from drawing separator lines for unused rows below the
    // last item.
    tableView()->setTableFooterView(pf::UIView::make());
    updateRightButton();
    // The search controller has to exist before the first refresh, because both searchContent and
    // contentDidRefresh look at it.
    initSearchBar();
    refreshContent();
}

void NFBChoiceController::initSearchBar() {
    if (!searchAvailable) {
        return;
    }
    auto search = std::make_shared<pf::UISearchController>();
    auto me = self();
    search->setSearchResultsUpdater(me);
    search->setDelegate(me);
    // The results appear in this same table and not in a separate results controller, so a dimming
    // layer would cover the very rows the user wants to tap.
    search->obscuresBackgroundDuringPresentation = false;
    search->dimsBackgroundDuringPresentation = false;
    // Keeps the active search inside this screen; otherwise the search bar could stay visible over
    // a screen pushed from here.
    definesPresentationContext = true;
    searchController = search;
    // From iOS 11 the navigation item has its own place for a search bar. Earlier systems get it
    // as the table's header, where it scrolls with the rows.
    if (pf::PlatformInfo::current().osMajor >= 11) {
        auto item = navigationItem();
        item->searchController = search;
        item->hidesSearchBarWhenScrolling = false;
        search->searchBar()->accessibilityIdentifier = "searchBar";
    } else {
        tableView()->setTableHeaderView(search->searchBar());
    }
}

// --- selection ---

void NFBChoiceController::setCurrentSelectionIds(std::vector<std::string> ids) {
    // Every change of the selection has to pass through here: report() reads the vector and
    // isSelected() the set, so changing one alone would make check marks and reports disagree. The
    // set is built from the member because `ids` has been moved from by then. An id given twice
    // stays twice in the vector and once in the set.
    m_currentSelectionIds = std::move(ids);
    m_selectedIds =
        std::unordered_set<std::string>(m_currentSelectionIds.begin(), m_currentSelectionIds.end());
    updateRightButton();
}

bool NFBChoiceController::isSelected(const std::string& objectId) const {
    return m_selectedIds.count(objectId) != 0;
}

// The path must belong to the list as currently filtered. at() throws std::out_of_range for a
// section or row that does not fit searchedContent, and a negative index becomes a huge one and
// throws too.
std::shared_ptr<NFBSimpleObject> NFBChoiceController::simpleObject(const pf::IndexPath& indexPath) {
    return searchedContent.at(static_cast<std::size_t>(indexPath.section))
        ->content.at(static_cast<std::size_t>(indexPath.row));
}

void NFBChoiceController::didSelectRow(const pf::IndexPath& indexPath) {
    didSelect(simpleObject(indexPath)->id.value_or(""));
}

void NFBChoiceController::didSelect(const std::string& objectId) {
    // Works on a copy and stores it once at the end, so that the vector, the set and the bar
    // button change in one step. Multiple choice with {b} selected: a tap on a gives {b, a}, then
    // a tap on b gives {a}.
    std::vector<std::string> selection = m_currentSelectionIds;
    if (isMultipleChoice()) {
        if (!isSelected(objectId)) {
            selection.push_back(objectId);
        } else {
            std::erase(selection, objectId);
        }
    } else if (!selectionCanBeEmpty) {
        // A tap on the item already selected leaves it selected and is still reported, so the
        // closure can receive the same id again.
        selection = {objectId};
    } else if (isSelected(objectId)) {
        selection.clear();
    } else {
        selection = {objectId};
    }
    setCurrentSelectionIds(std::move(selection));
    updateUI();
    // Comes last, so a closure that reads currentSelectionIds() finds the new selection already
    // stored and the form updated.
    report();
}

void NFBChoiceController::report() {
    if (dismissBlock) {
        // The closure is called through a copy, because it may replace or clear dismissBlock while
        // it runs, which would otherwise destroy the function being executed. The other calls of
        // the two closures follow the same pattern.
        auto block = dismissBlock;
        block(m_currentSelectionIds.empty() ? std::nullopt
                                            : std::optional<std::string>(m_currentSelectionIds.front()));
    }
    if (dismissMultipleBlock) {
        auto block = dismissMultipleBlock;
        // An empty selection is reported as nullopt and not as an empty list. Otherwise the ids go
        // out in list order: with items a, b, c and taps on c and then a, the closure gets {a, c}.
        if (m_currentSelectionIds.empty()) {
            block(std::nullopt);
        } else {
            block(sortByPossibleValue(m_currentSelectionIds));
        }
    }
}

std::vector<std::string> NFBChoiceController::allIds() const {
    std::vector<std::string> ids;
    if (!possibleValueSection) {
        return ids;
    }
    for (const auto& group : *possibleValueSection) {
        for (const auto& object : group->content) {
            // An item that has no id yet still takes a slot, so an index in this list equals the
            // item's position over all groups, which order() and sortByPossibleValue() rely on.
            ids.push_back(object->id.value_or(""));
        }
    }
    return ids;
}

long NFBChoiceController::order(const std::string& id) const {
    const auto ids = allIds();
    auto it = std::find(ids.begin(), ids.end(), id);
    return it == ids.end() ? 0 : static_cast<long>(it - ids.begin());
}

std::vector<std::string> NFBChoiceController::sortByPossibleValue(
    const std::vector<std::string>& selectionIds) const {
    // order() of every id at once: the position of the first item carrying it.
    std::unordered_map<std::string, long> positions;
    const auto ids = allIds();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // emplace leaves an existing entry alone, so a repeated id keeps its first position, the
        // same answer std::find gives in order().
        positions.emplace(ids[i], static_cast<long>(i));
    }
    std::vector<std::pair<long, std::string>> ranked;
    for (const auto& id : selectionIds) {
        const auto found = positions.find(id);
        ranked.emplace_back(found == positions.end() ? 0 : found->second, id);
    }
    // The sort must be stable to keep equal ranks in selection order. For items a, b, c and the
    // selection {c, x, a}, where x is not in the list, the ranks are 2, 0, 0 and the result is {x,
    // a, c}.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> sorted;
    for (auto& [position, id] : ranked) {
        sorted.push_back(std::move(id));
    }
    return sorted;
}

long NFBChoiceController::maxNbItem() const {
    return static_cast<long>(allIds().size());
}

// --- right bar button ---

void NFBChoiceController::updateRightButton() {
    auto item = navigationItem();
    auto target =
        std::static_pointer_cast<pf::NSObject>(std::static_pointer_cast<pf::UIViewController>(self()));
    // Stays null for the option none, which leaves the bar without a right button further down.
    std::shared_ptr<pf::UIBarButtonItem> button;
    switch (optionHelper) {
        case NFBChoiceOptionHelper::none:
            break;
        case NFBChoiceOptionHelper::resetButton:
            button = std::make_shared<pf::UIBarButtonItem>(DORavuZuzodadLocalizedString("nfb.reset"),
                                                           pf::UIBarButtonItemStyle::plain, target,
                                                           PF_SELECTOR(NFBChoiceController, resetSelection));
            button->setEnabled(!m_currentSelectionIds.empty());
            break;
        case NFBChoiceOptionHelper::selectDeselectAll:
            // Compares counts, not ids, and both sides ignore the search filter. With three items,
            // two selected ids offer "select all" and three offer "deselect all"; a list without
            // items gives 0 < 0 and so also "deselect all".
            if (static_cast<long>(m_currentSelectionIds.size()) < maxNbItem()) {
                button = std::make_shared<pf::UIBarButtonItem>(
                    DORavuZuzodadLocalizedString("nfb.selectAll"), pf::UIBarButtonItemStyle::plain, target,
                    PF_SELECTOR(NFBChoiceController, selectAllPressed));
            } else {
                button = std::make_shared<pf::UIBarButtonItem>(
                    DORavuZuzodadLocalizedString("nfb.deselectAll"), pf::UIBarButtonItemStyle::plain, target,
                    PF_SELECTOR(NFBChoiceController, deselectAllPressed));
            }
            break;
    }
    // Clearing first makes the new button replace the one from the previous call instead of
    // joining it.
    item->rightBarButtonItems.clear();
    if (button) {
        item->rightBarButtonItems.push_back(button);
    }
}

void NFBChoiceController::selectAllPressed() {
    // allIds() reads the unfiltered groups, so items hidden by the current search are selected as
    // well.
    setCurrentSelectionIds(allIds());
    if (dismissMultipleBlock) {
        auto block = dismissMultipleBlock;
        block(sortByPossibleValue(m_currentSelectionIds));
    }
    if (dismissBlock) {
        auto block = dismissBlock;
        // dismissBlock can carry one id at most, so here it receives nullopt whatever the list
        // holds.
        block(std::nullopt);
    }
    // Unlike didSelect, this updates the form after the closures have run, so a selection changed
    // by a closure is already included.
    updateUI();
}

void NFBChoiceController::deselectAllPressed() {
    setCurrentSelectionIds({});
    if (dismissMultipleBlock) {
        auto block = dismissMultipleBlock;
        block(std::nullopt);
    }
    if (dismissBlock) {
        auto block = dismissBlock;
        block(std::nullopt);
    }
    updateUI();
}

void NFBChoiceController::resetSelection() {
    // The cleared selection is reported before the pop starts, so the screen underneath can be up
    // to date when it shows.
    deselectAllPressed();
    if (auto navigation = navigationController()) {
        navigation->popViewController(true);
    }
}

// --- search and refresh ---

void NFBChoiceController::updateSearchResults(pf::UISearchController&) {
    refreshContent();
}

std::optional<std::string> NFBChoiceController::textToBeHiglightedInCell() const {
    if (!searchController) {
        return std::nullopt;
    }
    // With a search bar but nothing typed this is an empty string; nullopt means that there is no
    // search bar.
    return searchController->searchBar()->text();
}

void NFBChoiceController::refreshContent() {
    refreshData();
    updateUI();
}

void NFBChoiceController::refreshData() {
    // Ids come before the filter, so hidden items get theirs too. The filter passes on the same
    // shared objects, so the ids are also present in searchedContent.
    giveEveryItemAnId();
    searchedContent = searchContent(possibleValueSection.value_or(Groups{}));
    contentDidRefresh();
}

void NFBChoiceController::giveEveryItemAnId() {
    if (!possibleValueSection) {
        return;
    }
    // Collects the ids of all groups before making any, so a generated id cannot clash with one
    // that stands later in the list. For an item without id, one with "nfb.choice.item.0" and
    // another without, number 0 is refused and the two receive 1 and 2.
    std::set<std::string, std::less<>> taken;
    for (const auto& group : *possibleValueSection) {
        for (const auto& object : group->content) {
            if (object->id) {
                taken.insert(*object->id);
            }
        }
    }
    long next = 0;
    for (const auto& group : *possibleValueSection) {
        for (const auto& object : group->content) {
            while (!object->id) {
                std::string id = kGeneratedIdPrefix + std::to_string(next++);
                if (taken.insert(id).second) {
                    // Written into the shared item itself, so the next refresh finds the id and
                    // keeps it, and a selection holding it stays valid while the user searches.
                    object->id = std::move(id);
                }
            }
        }
    }
}

NFBChoiceController::Groups NFBChoiceController::searchContent(const Groups& groups) {
    if (!searchController) {
        return groups;
    }
    const std::string search = pf::text::lowercased(searchController->searchBar()->text());
    if (search.empty()) {
        return groups;
    }
    Groups filtered;
    for (const auto& group : groups) {
        Items items;
        for (const auto& object : group->content) {
            if (contains(object->title, search) || (object->subtitle && contains(object->subtitle, search))) {
                items.push_back(object);
            }
        }
        // A group without a match is kept with no items, so the filtered list has as many
        // sections, in the same order, as the full one.
        filtered.push_back(std::make_shared<NFBSimpleGroup>(group->title, std::move(items)));
    }
    return filtered;
}

void NFBChoiceController::contentDidRefresh() {
    auto table = tableView();
    // The filter keeps emptied groups, so searchedContent.empty() would not tell that nothing
    // matched.
    if (!nfb::isEmpty(searchedContent)) {
        table->setBackgroundView(nullptr);
        return;
    }
    const std::string search = searchController ? searchController->searchBar()->text() : std::string();
    if (search.empty()) {
        return;
    }
    auto empty = NKEmptyView::view();
    empty->setProgressIndicator(false);
    const std::string format = DORavuZuzodadLocalizedString("nfb.search.no_result_found.subtitle");
    // Shows the search as the user typed it, not the lower-cased copy that searchContent compares
    // with.
    empty->setTitleAttrStr(nk::attributedWithBoldFormat(format, search, pf::UIFont::TextStyle::body));
    empty->setSubtitleStr(std::nullopt);
    empty->setAdditionnalStr(std::nullopt);
    empty->setImage(DORavuZuzodadImage("ic_magnify"));
    empty->setActionTitle(std::nullopt);
    table->setBackgroundView(empty);
}

// --- the form ---

std::vector<std::shared_ptr<NFBSection>> NFBChoiceController::buildModel() {
    std::vector<std::shared_ptr<NFBSection>> sections;
    // Each row's closure captures this weak pointer. A strong one would let the screen and its own
    // rows keep each other alive, and the destructor would not run.
    std::weak_ptr<NFBChoiceController> weakSelf = self();
    for (const auto& group : searchedContent) {
        std::vector<std::shared_ptr<NFBRow>> rows;
        for (const auto& object : group->content) {
            const std::string id = object->id.value_or("");
            if (!letfSelection) {
                auto row = std::make_shared<NFBStandardRow>(
                    object->title, std::nullopt, object->subtitle,
                    [weakSelf](const std::shared_ptr<NFBRowContext>& context,
                               std::function<void()> completion) {
                        // This row finds its item by the index path at the time of the tap, so the
                        // rows on screen must match searchedContent; refreshContent therefore
                        // updates the form right after the data.
                        if (auto me = weakSelf.lock(); me && context && context->indexPath) {
                            me->didSelectRow(*context->indexPath);
                        }
                        // Called even when the screen is gone or the context has no index path, so
                        // the caller of the closure always gets its completion.
                        completion();
                    });
                row->image = object->image;
                row->imageAttribute = cellImageAttribute;
                // The check mark is fixed when the row is built, so a changed selection shows only
                // after updateUI().
                row->cellDisclosureIndicator =
                    isSelected(id) ? NFBCellDisclosure::checkmark() : NFBCellDisclosure::none();
                row->layoutOption = cellLayout;
                rows.push_back(row);
            } else {
                // This row asks for its state through a closure and captures the item itself, so
                // it needs no index path. Once the screen is gone the state is nullopt and a tap
                // does nothing.
                auto row = std::make_shared<NFBMultipleSelectionRow>(
                    [weakSelf, object]() -> std::optional<bool> {
                        auto me = weakSelf.lock();
                        if (!me) {
                            return std::nullopt;
                        }
                        return me->isSelected(object->id.value_or(""));
                    },
                    object->title, object->subtitle,
                    [weakSelf, object](const std::any&) {
                        if (auto me = weakSelf.lock()) {
                            me->didSelect(object->id.value_or(""));
                        }
                    },
                    nullptr);
                rows.push_back(row);
            }
        }
        sections.push_back(std::make_shared<NFBSection>(group->title, std::move(rows)));
    }
    return sections;
}
