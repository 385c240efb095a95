// The object that shows a search controller's results; told whenever the search changes.
// Held weakly. Main thread.
#pragma once

namespace pf {

class UISearchController;

class UISearchResultsUpdating {
public:
    virtual ~UISearchResultsUpdating() = default;
    virtual void updateSearchResults(UISearchController& searchController) = 0;
};

}  // namespace pf
