// The screen for picking one item, or several, out of titled groups of NFBSimpleObject.
//
// It shows each group as a section of rows (standard rows with a check-mark accessory, or, with
// letfSelection, multiple-selection rows), keeps the ids of the selected items and reports the
// selection through its closures after every change: dismissBlock receives the single choice,
// dismissMultipleBlock the whole selection in the order of the full list; the list is a
// multiple choice exactly when dismissMultipleBlock is set. The screen never closes itself
// after a selection; only the reset button pops it.
//
// Optional parts: a search bar that filters the items by title and subtitle (an empty-state
// view shows when nothing matches) and a right bar button (reset, select all, deselect all).
// The selection holds ids, so items hidden by the search stay selected. An item offered
// without an id is given one of its own ("nfb.choice.item.<n>") when the list refreshes.
//
// Made by one of the factories and filled by it; loading the view sets up the navigation
// item, the search bar and the first refresh. The rows' closures hold the screen weakly.
// Writes "NFBChoiceController deallocated." when it goes. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "DORavuZuzodad/choice/NFBChoiceOptionHelper.hpp"
#include "DORavuZuzodad/choice/NFBSimpleGroup.hpp"
#include "DORavuZuzodad/form/NFBStandardTableViewController.hpp"
#include "DORavuZuzodad/rows/NKFStandardLayout.hpp"
#include "DORavuZuzodad/values/NFBImageAttribute.hpp"
#include "platform/ui/controllers/UISearchController.hpp"
#include "platform/ui/controllers/UISearchControllerDelegate.hpp"
#include "platform/ui/controllers/UISearchResultsUpdating.hpp"

class NFBChoiceController : public NFBStandardTableViewController,
                            public pf::UISearchResultsUpdating,
                            public pf::UISearchControllerDelegate {
public:
    using Items = std::vector<std::shared_ptr<NFBSimpleObject>>;
    using Groups = std::vector<std::shared_ptr<NFBSimpleGroup>>;
    using DismissBlock = std::function<void(std::optional<std::string> selectedId)>;
    using DismissMultipleBlock = std::function<void(std::optional<std::vector<std::string>> selectedIds)>;

    explicit NFBChoiceController(pf::UITableViewStyle style = pf::UITableViewStyle::plain);
    NFBChoiceController(std::optional<std::string> nibName, std::shared_ptr<pf::Bundle> bundle);
    ~NFBChoiceController() override;

    // --- factories ---
    // Single choice over items: one group without title, then the groups variant.
    static std::shared_ptr<NFBChoiceController> simpleChoiceController(
        std::optional<std::string> pickerTitle, Items possibleValues, std::optional<std::string> selectedId,
        bool selectionCanBeEmpty, bool searchAvailable, pf::UITableViewStyle tableViewStyle,
        DismissBlock dismissBlock);
    // The same with the defaults: selection never empty, no search, plain table.
    static std::shared_ptr<NFBChoiceController> simpleChoiceController(std::optional<std::string> pickerTitle,
                                                                       Items possibleValues,
                                                                       std::optional<std::string> selectedId,
                                                                       DismissBlock dismissBlock);
    // Single choice over groups; a selection that can be empty gets the reset button.
    static std::shared_ptr<NFBChoiceController> simpleChoiceController(
        std::optional<std::string> pickerTitle, Groups possibleValues, std::optional<std::string> selectedId,
        bool selectionCanBeEmpty, bool searchAvailable, pf::UITableViewStyle tableViewStyle,
        DismissBlock dismissBlock);
    // The same with the defaults: selection never empty, no search, grouped table.
    static std::shared_ptr<NFBChoiceController> simpleChoiceController(std::optional<std::string> pickerTitle,
                                                                       Groups possibleValues,
                                                                       std::optional<std::string> selectedId,
                                                                       DismissBlock dismissBlock);
    // Multiple choice over items: one group without title, then the groups variant.
    static std::shared_ptr<NFBChoiceController> multipleChoiceController(
        std::optional<std::string> pickerTitle, NFBChoiceOptionHelper optionButton, Items possibleValues,
        std::optional<std::vector<std::string>> selectedIds, pf::UITableViewStyle tableViewStyle,
        DismissMultipleBlock dismissBlock);
    // The same with the defaults: no bar button, plain table.
    static std::shared_ptr<NFBChoiceController> multipleChoiceController(
        std::optional<std::string> pickerTitle, Items possibleValues,
        std::optional<std::vector<std::string>> selectedIds, DismissMultipleBlock dismissBlock);
    // Multiple choice over groups; never searchable.
    static std::shared_ptr<NFBChoiceController> multipleChoiceController(
        std::optional<std::string> pickerTitle, NFBChoiceOptionHelper optionButton, Groups possibleValues,
        std::optional<std::vector<std::string>> selectedIds, pf::UITableViewStyle tableViewStyle,
        DismissMultipleBlock dismissBlock);
    // The same with the defaults: select/deselect-all button, grouped table.
    static std::shared_ptr<NFBChoiceController> multipleChoiceController(
        std::optional<std::string> pickerTitle, Groups possibleValues,
        std::optional<std::vector<std::string>> selectedIds, DismissMultipleBlock dismissBlock);

    // --- state ---
    // Every group offered, unfiltered; required once the view loads.
    std::optional<Groups> possibleValueSection;
    // The selected ids in the order they were selected. Every assignment rebuilds the right
    // bar button.
    const std::vector<std::string>& currentSelectionIds() const { return m_currentSelectionIds; }
    virtual void setCurrentSelectionIds(std::vector<std::string> ids);
    DismissMultipleBlock dismissMultipleBlock;
    DismissBlock dismissBlock;
    std::optional<std::string> pickerTitle;
    NFBChoiceOptionHelper optionHelper = NFBChoiceOptionHelper::none;
    // Single choice: a tap on the selected item clears the selection.
    bool selectionCanBeEmpty = false;
    // Made when the view loads if searchAvailable.
    std::shared_ptr<pf::UISearchController> searchController;
    bool searchAvailable = false;
    // The groups after the search filter; the form is built from them.
    Groups searchedContent;
    NKFStandardLayout cellLayout = NKFStandardLayout::verticalLayout(false, true);
    std::shared_ptr<NFBImageAttribute> cellImageAttribute;
    // Every item as a multiple-selection row instead of a standard row with a check mark.
    bool letfSelection = false;

    // --- behaviour ---
    virtual bool isMultipleChoice() const { return static_cast<bool>(dismissMultipleBlock); }
    virtual void updateRightButton();
    // Items over all groups of possibleValueSection (repeated ids counted apiece).
    virtual long maxNbItem() const;
    // Bar-button actions: they report, then rebuild the form.
    virtual void selectAllPressed();
    virtual void deselectAllPressed();
    virtual void initSearchBar();
    // refreshData(), then updateUI().
    virtual void refreshContent();
    // searchedContent from the search filter, then contentDidRefresh().
    virtual void refreshData();
    virtual Groups searchContent(const Groups& groups);
    // The empty-state view when the search finds nothing; none when there are items.
    virtual void contentDidRefresh();
    // The item at an index path of the table (searchedContent: section = group, row = item).
    virtual std::shared_ptr<NFBSimpleObject> simpleObject(const pf::IndexPath& indexPath);
    virtual bool isSelected(const std::string& objectId) const;
    // Changes the selection for a tap on `objectId`, rebuilds the form, then reports.
    virtual void didSelect(const std::string& objectId);
    virtual void didSelectRow(const pf::IndexPath& indexPath);
    // The selection sorted by order(id), ties in selection order; the items' positions are
    // found in one pass, not once per selected id.
    virtual std::vector<std::string> sortByPossibleValue(const std::vector<std::string>& selectionIds) const;
    // The position of the first item carrying `id` over all groups, from 0; 0 when none does.
    virtual long order(const std::string& id) const;

    std::optional<std::string> textToBeHiglightedInCell() const override;
    std::vector<std::shared_ptr<NFBSection>> buildModel() override;
    void viewDidLoad() override;
    void updateSearchResults(pf::UISearchController& searchController) override;

private:
    // Clears and reports, rebuilds, then leaves the screen when it is in a navigation stack.
    void resetSelection();
    void setDefaults();
    void report();
    std::shared_ptr<NFBChoiceController> self();
    std::vector<std::string> allIds() const;
    // Rows, the selection and the reports all work on ids, so an item offered without one is
    // given its own at each refresh: kGeneratedIdPrefix and a number that no item of the list
    // carries yet. Without it every such item shared the empty id and one tap checked them all.
    void giveEveryItemAnId();
    static constexpr const char* kGeneratedIdPrefix = "nfb.choice.item.";

    std::vector<std::string> m_currentSelectionIds;
    // The same ids as a set: every row asks isSelected() when the form is built, so a look-up
    // must not scan the whole selection.
    std::unordered_set<std::string> m_selectedIds;
};
