// A screen whose root view is a table view. The controller is the table's data source and
// delegate (subclasses override the questions they answer; by default the table has no rows).
//
// The table is made when the view loads: in `style`, screen-sized, unless a nib makes the view
// (a nib's table without a data source or delegate takes the controller). A controller made by
// a storyboard registers its scene's cell prototypes (factories of type
// UITableView::CellFactory) on the table. Owns its table; main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/lists/UITableView.hpp"
#include "platform/ui/lists/UITableViewDataSource.hpp"
#include "platform/ui/lists/UITableViewDelegate.hpp"

namespace pf {

class UITableViewController : public UIViewController,
                              public UITableViewDataSource,
                              public UITableViewDelegate {
public:
    // init(style:).
    explicit UITableViewController(UITableViewStyle style = UITableViewStyle::plain);
    // init(nibName:bundle:): the nib's root view should be a table view.
    UITableViewController(std::optional<std::string> nibName, std::shared_ptr<Bundle> bundle);

    UITableViewStyle style() const { return m_style; }
    // The root view as a table (loads the view); none when a nib made another kind of view.
    std::shared_ptr<UITableView> tableView();
    // Replaces the root view by `tableView`.
    void setTableView(const std::shared_ptr<UITableView>& tableView);

    void loadView() override;

    long numberOfRowsInSection(UITableView&, long) override { return 0; }
    // A subclass that gives rows answers this; reaching the default is a programming error.
    std::shared_ptr<UITableViewCell> cellForRowAt(UITableView& tableView,
                                                  const IndexPath& indexPath) override;

private:
    void adopt(const std::shared_ptr<UITableView>& tableView);

    UITableViewStyle m_style;
};

}  // namespace pf
