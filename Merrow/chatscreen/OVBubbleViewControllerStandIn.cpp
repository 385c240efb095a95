/*
 * Shows messages as plain text rows and scrolls to their end. The owner fills chatContent and
 * calls updateUI, which turns it into the model that the table's rows are read from; changes to
 * chatContent do not show until then. Table scrolls travel the other way, to the weakly held
 * delegate.
 */
#include "Merrow/chatscreen/OVBubbleViewControllerStandIn.hpp"

#if !__has_include("Merrow/bubbles/OVBubbleViewController.hpp")

#include "Merrow/content/OVMessageContent.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/lists/UITableViewCell.hpp"

std::shared_ptr<OVBubbleViewController> OVBubbleViewController::controller(
    std::weak_ptr<OVBubbleViewControllerDelegate> delegate) {
    auto list = std::make_shared<OVBubbleViewController>();
    list->delegate = std::move(delegate);
    return list;
}

// With no messages there is no section at all, not an empty one; scrollLast tests for that case.
std::vector<std::shared_ptr<OVMessagesSection>> OVBubbleViewController::buildModel() {
    if (chatContent.empty()) {
        return {};
    }
    return {std::make_shared<OVMessagesSection>(std::nullopt, chatContent)};
}

// The model is rebuilt even without a table. With one, it must be new before reloadData asks for
// rows. The animation kind is ignored.
void OVBubbleViewController::updateUI(OVCellAnimation) {
    model = buildModel();
    if (tableView) {
        tableView->reloadData();
    }
}

std::shared_ptr<pf::UITableViewCell> OVBubbleViewController::cellForRowAt(pf::UITableView&,
                                                                          const pf::IndexPath& indexPath) {
    auto cell = std::make_shared<pf::UITableViewCell>(pf::UITableViewCellStyle::default_, std::nullopt);
    cell->textLabel()->setText(msg(indexPath)->content().logDescription());
    return cell;
}

void OVBubbleViewController::scrollLast(OVScrollTypeAnimation animationType, bool animated) {
    if (!tableView) {
        return;
    }
    // The footer is the spacer above the input, so revealing it lifts the last row clear. Without
    // a footer nothing scrolls.
    if (animationType == OVScrollTypeAnimation::aboveKeyboard) {
        if (const auto& footer = tableView->tableFooterView()) {
            tableView->scrollRectToVisible(footer->frame(), animated);
        }
        return;
    }
    const long sections = tableView->numberOfSections();
    if (sections == 0) {
        return;
    }
    const long rows = tableView->numberOfRows(sections - 1);
    if (rows > 0) {
        // Indexes start at 0: five messages in one section give section 0, row 4.
        tableView->scrollToRow(pf::IndexPath{sections - 1, rows - 1}, pf::UITableViewScrollPosition::bottom,
                               animated);
    }
}

void OVBubbleViewController::playBackgroundAnimation(std::optional<BackgroundAnimation>) {}

void OVBubbleViewController::playForegroundAnimation(std::optional<ForegroundAnimation>, const std::string&) {
}

void OVBubbleViewController::scrollViewDidScroll(pf::UIScrollView& scrollView) {
    if (auto owner = delegate.lock()) {
        owner->scrollViewDidScroll(scrollView);
    }
}

#endif
