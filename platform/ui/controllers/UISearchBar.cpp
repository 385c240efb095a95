/*
 * Stores the typed text before passing it on, so the delegate and then the search controller read
 * the new value.
 */
#include "platform/ui/controllers/UISearchBar.hpp"

#include "platform/ui/controllers/UISearchController.hpp"

namespace pf {

void UISearchBar::userDidChangeText(const std::string& text) {
    m_text = text;
    if (auto delegate = m_delegate.lock()) {
        delegate->searchBarTextDidChange(*this, m_text);
    }
    if (auto controller = m_controller.lock()) {
        controller->textDidChangeByUser();
    }
}

}  // namespace pf
