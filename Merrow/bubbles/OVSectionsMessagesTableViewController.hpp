// A controller that owns one table showing displayed messages in sections. It creates the
// table when its view loads, answers the table's counts and heights, remembers the height at
// which each row was last displayed and offers it back as that row's estimate, registers the
// cell nibs the messages name, and looks messages up by index path and id.
//
// Grouping (buildModel) and cells (cellForRowAt) belong to the subclass, the bubble list; the
// base stops the program when they are not supplied. Rows size themselves; the height cache
// is keyed by index path only and is never cleared. The controller owns its sections and its
// table, and is the table's delegate and data source. Main thread.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/bubbles/OVMessagesSection.hpp"
#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/lists/UITableView.hpp"
#include "platform/ui/lists/UITableViewDataSource.hpp"
#include "platform/ui/lists/UITableViewDelegate.hpp"

class OVSectionsMessagesTableViewController : public pf::UIViewController,
                                              public pf::UITableViewDataSource,
                                              public pf::UITableViewDelegate {
public:
    // The estimate of a row never displayed, and the header height.
    static constexpr pf::CGFloat kDefaultEstimatedRowHeight = 100;
    static constexpr pf::CGFloat kHeaderHeight = 30;

    OVSectionsMessagesTableViewController();
    OVSectionsMessagesTableViewController(std::optional<std::string> nibName,
                                          std::shared_ptr<pf::Bundle> bundle);

    // The sections on screen, replaced as a whole by the subclass after every change.
    std::vector<std::shared_ptr<OVMessagesSection>> model;
    // Made when the view loads.
    std::shared_ptr<pf::UITableView> tableView;
    // The height of the cell last displayed at each index path.
    std::map<pf::IndexPath, pf::CGFloat> cellHeights;
    // The style the table is made with.
    pf::UITableViewStyle style = pf::UITableViewStyle::grouped;

    // The sections for the subclass's current messages ("Must be overriden" here).
    virtual std::vector<std::shared_ptr<OVMessagesSection>> buildModel();
    // Registers once, under its own name, the nib of each distinct cell identifier of the
    // model's messages (the host application's nib first, then the framework's).
    virtual void registerCells();
    // Registers the nib of one cell identifier under its own name (the host application's nib
    // first, then the framework's); nothing when neither has it.
    void registerCellNib(const std::string& identifier);
    // model[section].messages[row]; the index path must lie inside the model.
    virtual std::shared_ptr<OVMessage> msg(const pf::IndexPath& indexPath) const;
    // The table's content height less its bounds' height; negative for short content.
    virtual pf::CGFloat maxContentOffsetY() const;
    // The first message (sections in order, rows in order) with that id.
    virtual std::optional<pf::IndexPath> indexPath(const std::string& messageId) const;

    // The message after `indexPath` in the same section; none for a section's last row.
    std::shared_ptr<OVMessage> getNextSectionMessage(const pf::IndexPath& indexPath) const;
    // True when the next message of the same section has the same sender.
    bool haveSameSenderThanNext(const pf::IndexPath& indexPath) const;

    // Makes the table over the view's bounds, pinned to its four edges; registers nothing.
    void viewDidLoad() override;

    // --- data source ---
    long numberOfSections(pf::UITableView& tableView) override;
    long numberOfRowsInSection(pf::UITableView& tableView, long section) override;
    // "to be subclassed" here.
    std::shared_ptr<pf::UITableViewCell> cellForRowAt(pf::UITableView& tableView,
                                                      const pf::IndexPath& indexPath) override;

    // --- delegate ---
    void willDisplay(pf::UITableView& tableView, pf::UITableViewCell& cell,
                     const pf::IndexPath& indexPath) override;
    std::optional<pf::CGFloat> estimatedHeightForRowAt(pf::UITableView& tableView,
                                                       const pf::IndexPath& indexPath) override;
    std::optional<pf::CGFloat> heightForRowAt(pf::UITableView& tableView,
                                              const pf::IndexPath& indexPath) override;
    std::optional<pf::CGFloat> heightForHeaderInSection(pf::UITableView& tableView, long section) override;
    std::optional<pf::CGFloat> estimatedHeightForHeaderInSection(pf::UITableView& tableView,
                                                                 long section) override;
    // The smallest positive height, so that the grouped table adds no footer space.
    std::optional<pf::CGFloat> heightForFooterInSection(pf::UITableView& tableView, long section) override;
};
