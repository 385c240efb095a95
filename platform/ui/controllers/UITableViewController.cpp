/*
 * Gives a controller a table view as its root view and makes itself the table's data source and
 * delegate. Whichever way the table arrives, made here, loaded from a nib or set by a caller, it
 * passes through adopt, which fills the empty roles and registers the storyboard's cell
 * prototypes.
 */
#include "platform/ui/controllers/UITableViewController.hpp"

#include <any>

#include "platform/runtime/Error.hpp"
#include "platform/ui/controllers/UIStoryboard.hpp"
#include "platform/ui/core/UIScreen.hpp"

namespace pf {

UITableViewController::UITableViewController(UITableViewStyle style) : m_style(style) {}

UITableViewController::UITableViewController(std::optional<std::string> nibName,
                                             std::shared_ptr<Bundle> bundle)
    : UIViewController(std::move(nibName), std::move(bundle)), m_style(UITableViewStyle::plain) {}

std::shared_ptr<UITableView> UITableViewController::tableView() {
    return std::dynamic_pointer_cast<UITableView>(view());
}

void UITableViewController::setTableView(const std::shared_ptr<UITableView>& tableView) {
    precondition(tableView != nullptr, "setTableView with no table view");
    setView(tableView);
    adopt(tableView);
}

void UITableViewController::loadView() {
    if (nibName()) {
        UIViewController::loadView();
        if (auto table = std::dynamic_pointer_cast<UITableView>(viewIfLoaded())) {
            // The nib decides the style, so the stored one follows the table that was really
            // loaded.
            m_style = table->style();
            adopt(table);
        }
        return;
    }
    auto table = std::make_shared<UITableView>(UIScreen::main().bounds(), m_style);
    table->setAutoresizingMask(UIViewAutoresizing::flexibleWidth | UIViewAutoresizing::flexibleHeight);
    setView(table);
    adopt(table);
}

void UITableViewController::adopt(const std::shared_ptr<UITableView>& table) {
    auto self = std::static_pointer_cast<UITableViewController>(shared_from_this());
    // A data source or delegate set beforehand wins; only an empty place is filled.
    if (!table->dataSource()) {
        table->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    }
    if (!table->delegate()) {
        table->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    }
    for (const auto& prototype : storyboardPrototypes()) {
        // The pointer form of any_cast gives null for a factory of another type, so such a
        // prototype is skipped instead of throwing.
        if (const auto* factory = std::any_cast<UITableView::CellFactory>(&prototype.factory)) {
            table->registerCell(prototype.reuseIdentifier, *factory);
        }
    }
}

std::shared_ptr<UITableViewCell> UITableViewController::cellForRowAt(UITableView&, const IndexPath&) {
    fatal(className() + " gives rows but does not override cellForRowAt");
}

}  // namespace pf
