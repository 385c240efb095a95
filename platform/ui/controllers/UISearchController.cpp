/*
 * Keeps the search's active state and funnels typing, activation and cancelling into one call to
 * the updater.
 */
#include "platform/ui/controllers/UISearchController.hpp"

namespace pf {

UISearchController::UISearchController() : m_searchBar(std::make_shared<UISearchBar>()) {}

const std::shared_ptr<UISearchBar>& UISearchController::searchBar() {
    // The link is made on first access because shared_from_this cannot work in the constructor;
    // the controller must already be owned by a shared_ptr.
    if (m_searchBar->m_controller.expired()) {
        m_searchBar->m_controller = std::static_pointer_cast<UISearchController>(shared_from_this());
    }
    return m_searchBar;
}

void UISearchController::setActive(bool active) {
    if (active == m_active) {
        return;
    }
    auto delegate = m_delegate.lock();
    if (active) {
        if (delegate) {
            delegate->willPresentSearchController(*this);
        }
        // The flag flips between the two calls, so the delegate still reads the old state in
        // "will" and the new one in "did".
        m_active = true;
        if (delegate) {
            delegate->didPresentSearchController(*this);
        }
    } else {
        if (delegate) {
            delegate->willDismissSearchController(*this);
        }
        m_active = false;
        if (delegate) {
            delegate->didDismissSearchController(*this);
        }
    }
    updateResults();
}

void UISearchController::cancelSearch() {
    m_searchBar->m_text.clear();
    if (auto barDelegate = m_searchBar->delegate()) {
        barDelegate->searchBarCancelButtonClicked(*m_searchBar);
    }
    // setActive updates the results itself but returns early when already inactive, so that case
    // needs its own update.
    if (m_active) {
        setActive(false);
    } else {
        updateResults();
    }
}

void UISearchController::textDidChangeByUser() {
    updateResults();
}

void UISearchController::updateResults() {
    if (auto updater = m_updater.lock()) {
        updater->updateSearchResults(*this);
    }
}

}  // namespace pf
