// What a table view tells and asks its delegate: heights (none means "not implemented", so
// the table's own settings apply), header and footer views, display and selection events,
// and swipe actions. It is also the table's scroll-view delegate. Held weakly. Main thread.
#pragma once

#include <memory>
#include <optional>

#include "platform/geom/Geometry.hpp"
#include "platform/ui/core/UIScrollViewDelegate.hpp"

namespace pf {

class UITableView;
class UITableViewCell;
class UISwipeActionsConfiguration;
class UIView;

class UITableViewDelegate : public UIScrollViewDelegate {
public:
    // --- heights (UITableViewAutomaticDimension lets the table measure) ---
    virtual std::optional<CGFloat> heightForRowAt(UITableView&, const IndexPath&) { return std::nullopt; }
    virtual std::optional<CGFloat> estimatedHeightForRowAt(UITableView&, const IndexPath&) {
        return std::nullopt;
    }
    virtual std::optional<CGFloat> heightForHeaderInSection(UITableView&, long) { return std::nullopt; }
    // The height a header counts with until it is measured (automatic header heights only).
    virtual std::optional<CGFloat> estimatedHeightForHeaderInSection(UITableView&, long) {
        return std::nullopt;
    }
    virtual std::optional<CGFloat> heightForFooterInSection(UITableView&, long) { return std::nullopt; }

    // --- header and footer views (none: the title, if any, or nothing) ---
    virtual std::shared_ptr<UIView> viewForHeaderInSection(UITableView&, long) { return nullptr; }
    virtual std::shared_ptr<UIView> viewForFooterInSection(UITableView&, long) { return nullptr; }

    // --- display ---
    virtual void willDisplay(UITableView&, UITableViewCell&, const IndexPath&) {}
    virtual void didEndDisplaying(UITableView&, UITableViewCell&, const IndexPath&) {}
    virtual void willDisplayHeaderView(UITableView&, UIView&, long) {}
    virtual void didEndDisplayingHeaderView(UITableView&, UIView&, long) {}
    virtual void willDisplayFooterView(UITableView&, UIView&, long) {}
    virtual void didEndDisplayingFooterView(UITableView&, UIView&, long) {}

    // --- selection (user taps only) ---
    virtual std::optional<bool> shouldHighlightRowAt(UITableView&, const IndexPath&) { return std::nullopt; }
    virtual void didHighlightRowAt(UITableView&, const IndexPath&) {}
    virtual void didUnhighlightRowAt(UITableView&, const IndexPath&) {}
    virtual void didSelectRowAt(UITableView&, const IndexPath&) {}
    virtual void didDeselectRowAt(UITableView&, const IndexPath&) {}

    // --- swipe actions (the optional's none: not implemented; a null pointer: no actions) ---
    virtual std::optional<std::shared_ptr<UISwipeActionsConfiguration>>
    leadingSwipeActionsConfigurationForRowAt(UITableView&, const IndexPath&) {
        return std::nullopt;
    }
    virtual std::optional<std::shared_ptr<UISwipeActionsConfiguration>>
    trailingSwipeActionsConfigurationForRowAt(UITableView&, const IndexPath&) {
        return std::nullopt;
    }
};

}  // namespace pf
