// A search field with its life cycle: it becomes active when the user starts a search and
// inactive on cancel. The results are shown by the screen itself (no results controller):
// the results updater is told on every change of the text by the user, when the search
// becomes active and when it is cancelled. Owns its search bar; the updater and the delegate
// are weak. Main thread.
#pragma once

#include <memory>

#include "platform/ui/controllers/UISearchBar.hpp"
#include "platform/ui/controllers/UISearchControllerDelegate.hpp"
#include "platform/ui/controllers/UISearchResultsUpdating.hpp"
#include "platform/ui/controllers/UIViewController.hpp"

namespace pf {

class UISearchController : public UIViewController {
public:
    // init(searchResultsController:) with none.
    UISearchController();

    const std::shared_ptr<UISearchBar>& searchBar();
    std::shared_ptr<UISearchResultsUpdating> searchResultsUpdater() const { return m_updater.lock(); }
    void setSearchResultsUpdater(const std::shared_ptr<UISearchResultsUpdating>& updater) {
        m_updater = updater;
    }
    std::shared_ptr<UISearchControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<UISearchControllerDelegate>& delegate) { m_delegate = delegate; }

    bool obscuresBackgroundDuringPresentation = true;
    bool dimsBackgroundDuringPresentation = true;
    bool hidesNavigationBarDuringPresentation = true;

    bool isActive() const { return m_active; }
    // Becoming active or inactive tells the delegate (will, did) and then the updater.
    void setActive(bool active);

    // The user cancels: the text is cleared, the bar's delegate hears of the cancel button,
    // the search becomes inactive and the updater is told.
    void cancelSearch();

private:
    friend class UISearchBar;
    void textDidChangeByUser();
    void updateResults();

    std::shared_ptr<UISearchBar> m_searchBar;
    std::weak_ptr<UISearchResultsUpdating> m_updater;
    std::weak_ptr<UISearchControllerDelegate> m_delegate;
    bool m_active = false;
};

}  // namespace pf
