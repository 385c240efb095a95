/*
 * Lists the choices that match the search and sends the tapped one. The full list stays untouched
 * in orignialContent; updateUI derives content from it and currentSearch, and the row count, the
 * cells and the taps all read content. Every change of the search therefore goes through updateUI,
 * which also reloads the table. The choices must be set before the view loads, since viewDidLoad
 * ends with a first updateUI.
 */
#include "Merrow/pickers/OVListInputTableViewController.hpp"

#include "Merrow/botmodel/MerrowNib.hpp"
#include "Merrow/content/OVMessageContent.hpp"
#include "Merrow/pickers/OVListInputTableViewCell.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "NKExtensions/core/StringHelpers.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/ui/lists/UINib.hpp"

namespace ov {

pf::AttributedString noResultsText(const std::optional<std::string>& search) {
    return nk::attributedWithBoldFormat("Oops...\nNo results found for [b]\"%@\"[/b]", search.value_or(""),
                                        pf::UIFont::TextStyle::body);
}

std::vector<std::shared_ptr<OVSimpleObject>> filterChoices(
    const std::vector<std::shared_ptr<OVSimpleObject>>& items, const std::optional<std::string>& search) {
    if (!search || search->empty()) {
        return items;
    }
    std::vector<std::shared_ptr<OVSimpleObject>> matching;
    for (const auto& item : items) {
        // A choice without a title is dropped by a search, yet it is listed while there is no
        // search text.
        if (item->title && nk::nkContains(*item->title, *search)) {
            matching.push_back(item);
        }
    }
    return matching;
}

}  // namespace ov

std::shared_ptr<OVListInputTableViewController> OVListInputTableViewController::controller(Items content) {
    auto list = std::make_shared<OVListInputTableViewController>();
    list->orignialContent = std::move(content);
    return list;
}

void OVListInputTableViewController::viewDidLoad() {
    pf::UITableViewController::viewDidLoad();
    auto table = tableView();
    if (!table) {
        pf::fatal("OVListInputTableViewController: the view is not a table view");
    }
    table->setTableFooterView(pf::UIView::make());
    table->setBackgroundColor(pf::UIColor::clear());
    table->separatorStyle = pf::UITableViewCellSeparatorStyle::none;
    table->keyboardDismissMode = pf::UIScrollViewKeyboardDismissMode::onDrag;
    // The framework's nib has to be registered before the lookup below, which is fatal when it
    // finds none.
    OVListInputTableViewCell::registerNib();
    auto nib = ov::MerrowNib(xibName);
    auto found = pf::UINib::named(nib.name(), nib.bundle());
    if (!found) {
        pf::fatal("OVListInputTableViewController: the nib \"" + xibName + "\" is missing");
    }
    table->registerNib(*found, xibName);
    updateUI();
}

void OVListInputTableViewController::updateUI() {
    // Only an unset list is fatal; a list that is set but empty leads to the empty-state label.
    if (!orignialContent) {
        pf::fatal("OVListInputTableViewController: no choices to list");
    }
    // Filtering starts from the full list, not from the rows shown, so shortening the search text
    // brings choices back.
    content = ov::filterChoices(*orignialContent, currentSearch);
    if (emptyViewLabel) {
        if (content.empty()) {
            emptyViewLabel->setAttributedText(ov::noResultsText(currentSearch));
            emptyViewLabel->setAlpha(1);
        } else {
            emptyViewLabel->setAlpha(0);
        }
    }
    // Needed after each change of content: row indexes from before it could point at another
    // choice or past the end, where content.at throws.
    tableView()->reloadData();
}

void OVListInputTableViewController::setCurrentSearch(std::optional<std::string> text) {
    currentSearch = std::move(text);
    updateUI();
}

std::shared_ptr<pf::UIScrollView> OVListInputTableViewController::scrollView() {
    auto table = tableView();
    if (!table) {
        pf::fatal("OVListInputTableViewController: the view is not a table view");
    }
    return table;
}

pf::CGFloat OVListInputTableViewController::maxHeight() {
    auto table = tableView();
    // Rows reloaded just before are laid out first, so that the content size counts them.
    table->layoutIfNeeded();
    return table->contentSize().height;
}

void OVListInputTableViewController::pulleyReturnToPartialPosition() {
    // Row 0 exists only when a choice is shown; scrolling to it in an empty table would be out of
    // range.
    if (!content.empty()) {
        tableView()->scrollToRow(pf::IndexPath::forRow(0, 0), pf::UITableViewScrollPosition::top, false);
    }
}

std::shared_ptr<pf::UITableViewCell> OVListInputTableViewController::cellForRowAt(
    pf::UITableView& tableView, const pf::IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCell<NFBCell>(xibName, indexPath);
    cell->contentView()->setBackgroundColor(pf::UIColor::clear());
    if (cell->nkTitleLabel) {
        const auto& item = content.at(static_cast<std::size_t>(indexPath.row));
        if (item->title) {
            const auto font = pf::UIFont::preferred(pf::UIFont::TextStyle::body);
            pf::TextAttributes normal;
            normal.font = font;
            normal.foregroundColor = nk::main();
            pf::TextAttributes highlighted;
            highlighted.font = font;
            highlighted.foregroundColor = pf::UIColor::black();
            cell->nkTitleLabel->setAttributedText(
                nk::highlightedAttributedString(*item->title, normal, currentSearch, highlighted));
        } else {
            // Cells are reused, so the text is cleared; otherwise the title of an earlier row
            // would stay visible.
            cell->nkTitleLabel->setAttributedText(std::nullopt);
        }
    }
    return cell;
}

void OVListInputTableViewController::didSelectRowAt(pf::UITableView&, const pf::IndexPath& indexPath) {
    // Covers both a closure that was not set and one that was set but is empty; the tap then does
    // nothing.
    if (!sendClosure || !*sendClosure) {
        return;
    }
    const auto& item = content.at(static_cast<std::size_t>(indexPath.row));
    (*sendClosure)(OVMessageContent(OVMessageContent::MultipleObject{{item}}), {}, nullptr);
}

void OVListInputTableViewController::scrollViewDidScroll(pf::UIScrollView& scrollView) {
    // An offset of 0, or a negative one while the list is pulled down past its top, hides the
    // separator; an offset of 1 shows it.
    if (separator) {
        separator->setAlpha(scrollView.contentOffset().y > 0 ? 1 : 0);
    }
}
