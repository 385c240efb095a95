// The search field of a search controller (or a screen): its text, placeholder and delegate.
// Setting the text in code tells nobody; the user's typing (the test driver) tells the
// delegate and the owning search controller. The text reads "" after none is assigned. The
// delegate and the owning controller are weak. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/AppearanceRegistry.hpp"
#include "platform/gfx/UIColor.hpp"
#include "platform/ui/controllers/UISearchBarDelegate.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf {

class UISearchController;

class UISearchBar : public UIView {
public:
    static constexpr CGFloat kHeight = 56;

    // Takes the application-wide default tint of its kind.
    explicit UISearchBar(const Rect& frame = Rect{0, 0, 375, kHeight}) : UIView(frame) {
        adoptAppearanceTint(AppearanceViewKind::searchBar);
    }

    const std::string& text() const { return m_text; }
    void setText(std::optional<std::string> text) { m_text = text.value_or(""); }
    std::optional<std::string> placeholder;
    bool showsCancelButton = false;
    std::optional<UIColor> barTintColor;

    std::shared_ptr<UISearchBarDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<UISearchBarDelegate>& delegate) { m_delegate = delegate; }

    // The user typed: the text changes, then the delegate and the owning search controller hear of it.
    void userDidChangeText(const std::string& text);

    std::optional<std::string> dumpText() const override { return m_text; }

private:
    friend class UISearchController;
    std::string m_text;
    std::weak_ptr<UISearchBarDelegate> m_delegate;
    std::weak_ptr<UISearchController> m_controller;
};

}  // namespace pf
