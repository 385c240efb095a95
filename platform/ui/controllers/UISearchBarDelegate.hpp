// What a search bar tells its delegate about the user's typing and buttons. Every call is
// optional. Held weakly. Main thread.
#pragma once

#include <string>

namespace pf {

class UISearchBar;

class UISearchBarDelegate {
public:
    virtual ~UISearchBarDelegate() = default;
    virtual void searchBarTextDidChange(UISearchBar&, const std::string& /*searchText*/) {}
    virtual void searchBarTextDidBeginEditing(UISearchBar&) {}
    virtual void searchBarSearchButtonClicked(UISearchBar&) {}
    virtual void searchBarCancelButtonClicked(UISearchBar&) {}
};

}  // namespace pf
