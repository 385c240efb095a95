// What a table view asks of its data source: the counts, the cell of each row and the
// section titles. The table holds its data source weakly. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/geom/Geometry.hpp"

namespace pf {

class UITableView;
class UITableViewCell;

class UITableViewDataSource {
public:
    virtual ~UITableViewDataSource() = default;
    virtual long numberOfSections(UITableView&) { return 1; }
    virtual long numberOfRowsInSection(UITableView& tableView, long section) = 0;
    // The configured cell of a row, usually from tableView.dequeueReusableCell(id, indexPath).
    virtual std::shared_ptr<UITableViewCell> cellForRowAt(UITableView& tableView,
                                                          const IndexPath& indexPath) = 0;
    virtual std::optional<std::string> titleForHeaderInSection(UITableView&, long) { return std::nullopt; }
    virtual std::optional<std::string> titleForFooterInSection(UITableView&, long) { return std::nullopt; }
};

}  // namespace pf
