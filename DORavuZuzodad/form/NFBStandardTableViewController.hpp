// The table controller that renders a form. A form screen subclasses it, overrides
// buildModel() and calls updateUI() whenever its data is ready or changed; the base never
// builds the form by itself.
//
// updateUI() takes the form, registers the nib of every distinct row cell name and section
// header and footer name (host application first) and reloads the table. Each row's cell is
// dequeued under the row's cell name, set up by the cell itself, then handed to the row's
// updateCellBlock. Sections that need one get an NFBHeaderSection; footers are titles only.
// Rows and headers size themselves; their estimates are the heights last seen on screen. A tap
// runs the row's selectionBlock with a completion that marks the data as changed and reloads
// the row.
//
// The controller owns the form and the height caches; cells, headers and contexts refer back
// to it weakly. It observes the preferred text size and calls changeInPreferredContentSize(),
// an empty hook. Main thread.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DORavuZuzodad/form/NFBSection.hpp"
#include "DORavuZuzodad/form/NFBTableViewTheme.hpp"
#include "platform/runtime/ObservationToken.hpp"
#include "platform/ui/controllers/UITableViewController.hpp"

class NFBStandardTableViewController : public pf::UITableViewController {
public:
    // The estimate of a header not measured yet.
    static constexpr pf::CGFloat kEstimatedHeaderHeight = 25;

    explicit NFBStandardTableViewController(pf::UITableViewStyle style = pf::UITableViewStyle::plain);
    NFBStandardTableViewController(std::optional<std::string> nibName, std::shared_ptr<pf::Bundle> bundle);
    ~NFBStandardTableViewController() override;

    // The form on screen; replaced as a whole by updateUI().
    std::vector<std::shared_ptr<NFBSection>> content;
    // The shared table theme of the controller's creation.
    std::shared_ptr<NFBTableViewTheme> tableViewTheme;
    // The height each row's cell last had on screen; only an estimate.
    std::map<pf::IndexPath, pf::CGFloat> cellHeights;
    // The height each section header last had on screen; only an estimate.
    std::map<long, pf::CGFloat> headerHeights;

    // Called when the user changes the preferred text size; empty here.
    virtual void changeInPreferredContentSize() {}
    // Text that cells highlight in their titles and subtitles; none here.
    virtual std::optional<std::string> textToBeHiglightedInCell() const { return std::nullopt; }
    // The form to show; empty here.
    virtual std::vector<std::shared_ptr<NFBSection>> buildModel() { return {}; }
    // Registers, once each, the nib of every row's xibName().
    virtual void registerCell();
    // Registers, once each, the nib of every section's header and footer name.
    virtual void registerHeaderFooterView();
    // content = buildModel(), the two registrations, then a reload. The caches are kept.
    virtual void updateUI();

    // The row after `index`, across sections, skipping empty ones; none after the last row.
    virtual std::optional<pf::IndexPath> nextIndex(const pf::IndexPath& index);
    // The first row (section order, then row order) whose tag is `tag`.
    virtual std::shared_ptr<NFBRow> rowFromTag(const std::string& tag);
    // Where that very row object stands first in the form; none when it is not there.
    virtual std::optional<pf::IndexPath> indexPath(const NFBRow& row);
    // Every visible editable cell but the one on screen at `index` leaves edit mode.
    virtual void deselectAll(const std::optional<pf::IndexPath>& index);
    // content[section].content[row]; the index must lie inside the form.
    virtual std::shared_ptr<NFBRow> row(const pf::IndexPath& index);

    void viewDidLoad() override;

    // --- data source and delegate ---
    long numberOfSections(pf::UITableView& tableView) override;
    long numberOfRowsInSection(pf::UITableView& tableView, long section) override;
    std::shared_ptr<pf::UITableViewCell> cellForRowAt(pf::UITableView& tableView,
                                                      const pf::IndexPath& indexPath) override;
    void didSelectRowAt(pf::UITableView& tableView, const pf::IndexPath& indexPath) override;
    std::optional<std::string> titleForFooterInSection(pf::UITableView& tableView, long section) override;
    std::shared_ptr<pf::UIView> viewForHeaderInSection(pf::UITableView& tableView, long section) override;
    std::optional<pf::CGFloat> heightForHeaderInSection(pf::UITableView& tableView, long section) override;
    std::optional<pf::CGFloat> estimatedHeightForHeaderInSection(pf::UITableView& tableView,
                                                                 long section) override;
    void didEndDisplaying(pf::UITableView& tableView, pf::UITableViewCell& cell,
                          const pf::IndexPath& indexPath) override;
    void didEndDisplayingHeaderView(pf::UITableView& tableView, pf::UIView& view, long section) override;
    std::optional<pf::CGFloat> estimatedHeightForRowAt(pf::UITableView& tableView,
                                                       const pf::IndexPath& indexPath) override;

protected:
    std::shared_ptr<NFBStandardTableViewController> sharedSelf();

private:
    pf::ObservationToken m_contentSizeToken;
};
