/*
 * Serves a sectioned table straight from the model. Counts, lookups and cell registration all walk
 * the same vector of sections, so an index path means something only for the model it was computed
 * from. The view must load before cells are registered or the scroll limit is asked for, since
 * both need the table. Displaying a row stores its height in a map, and later estimates read it
 * back.
 */
#include "Merrow/bubbles/OVSectionsMessagesTableViewController.hpp"

#include <set>

#include "Merrow/theme/MerrowBundle.hpp"
#include "NKExtensions/ui/UIViewHelpers.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/ui/lists/UINib.hpp"
#include "platform/ui/lists/UITableViewCell.hpp"

OVSectionsMessagesTableViewController::OVSectionsMessagesTableViewController() = default;

OVSectionsMessagesTableViewController::OVSectionsMessagesTableViewController(
    std::optional<std::string> nibName, std::shared_ptr<pf::Bundle> bundle)
    : pf::UIViewController(std::move(nibName), std::move(bundle)) {}

std::vector<std::shared_ptr<OVMessagesSection>> OVSectionsMessagesTableViewController::buildModel() {
    pf::fatal("Must be overriden");
}

void OVSectionsMessagesTableViewController::registerCells() {
    if (!tableView) {
        pf::fatal("OVSectionsMessagesTableViewController: registerCells before the view loaded");
    }
    // The set folds repeated identifiers: five messages that name two identifiers lead to two
    // registrations.
    std::set<std::string> identifiers;
    for (const auto& section : model) {
        for (const auto& message : section->messages) {
            identifiers.insert(message->cellIdentifier());
        }
    }
    for (const auto& identifier : identifiers) {
        registerCellNib(identifier);
    }
}

void OVSectionsMessagesTableViewController::registerCellNib(const std::string& identifier) {
    if (!tableView) {
        pf::fatal("OVSectionsMessagesTableViewController: registerCellNib before the view loaded");
    }
    // The host application's nib of that name wins over the framework's. A nib found in
    // neither is left unregistered: dequeuing its cell is then the programming error.
    if (auto nib = pf::UINib::named(identifier, ov::MerrowBundle(), pf::LookupPolicy::hostFirst)) {
        tableView->registerNib(*nib, identifier);
    }
}

// Both lookups go through at(), so an index past the end throws std::out_of_range; a negative one
// becomes a huge unsigned value and throws as well.
std::shared_ptr<OVMessage> OVSectionsMessagesTableViewController::msg(const pf::IndexPath& indexPath) const {
    return model.at(static_cast<std::size_t>(indexPath.section))
        ->messages.at(static_cast<std::size_t>(indexPath.row));
}

pf::CGFloat OVSectionsMessagesTableViewController::maxContentOffsetY() const {
    if (!tableView) {
        pf::fatal("OVSectionsMessagesTableViewController: maxContentOffsetY before the view loaded");
    }
    // Content 900 high in bounds 600 high gives 300; content 400 high gives -200. Content insets
    // do not enter the result.
    return tableView->contentSize().height - tableView->bounds().size.height;
}

// Scans the model anew on each call, so the cost grows with the number of messages. With sections
// of 2 and 3 messages, the fourth message overall is found at section 1, row 1.
std::optional<pf::IndexPath> OVSectionsMessagesTableViewController::indexPath(
    const std::string& messageId) const {
    long section = 0;
    for (const auto& messagesSection : model) {
        long row = 0;
        for (const auto& message : messagesSection->messages) {
            if (message->messageId() == messageId) {
                return pf::IndexPath::forItem(row, section);
            }
            ++row;
        }
        ++section;
    }
    return std::nullopt;
}

std::shared_ptr<OVMessage> OVSectionsMessagesTableViewController::getNextSectionMessage(
    const pf::IndexPath& indexPath) const {
    const auto& messages = model.at(static_cast<std::size_t>(indexPath.section))->messages;
    // In a section of 3 messages, row 1 gives 2 and messages[2] is returned; row 2 gives 3, which
    // is not below the size, so the result is null.
    const auto next = static_cast<std::size_t>(indexPath.row + 1);
    if (messages.size() > next) {
        return messages[next];
    }
    return nullptr;
}

bool OVSectionsMessagesTableViewController::haveSameSenderThanNext(const pf::IndexPath& indexPath) const {
    auto next = getNextSectionMessage(indexPath);
    // A null `next` ends the test before msg is called, so the last row of a section answers false
    // even if the next section starts with the same sender.
    return next && msg(indexPath)->isSameSender(*next);
}

void OVSectionsMessagesTableViewController::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    auto root = view();
    // The style is read at this point, so another style has to be set before the view loads.
    tableView = pf::UIView::make<pf::UITableView>(root->bounds(), style);
    // shared_from_this needs the controller to be owned by a shared_ptr already, so the view must
    // not be loaded from a constructor.
    auto self = std::dynamic_pointer_cast<OVSectionsMessagesTableViewController>(shared_from_this());
    tableView->setDelegate(std::static_pointer_cast<pf::UITableViewDelegate>(self));
    tableView->setDataSource(std::static_pointer_cast<pf::UITableViewDataSource>(self));
    nk::addFullScreenView(*root, tableView);
}

long OVSectionsMessagesTableViewController::numberOfSections(pf::UITableView&) {
    return static_cast<long>(model.size());
}

long OVSectionsMessagesTableViewController::numberOfRowsInSection(pf::UITableView&, long section) {
    return static_cast<long>(model.at(static_cast<std::size_t>(section))->messages.size());
}

std::shared_ptr<pf::UITableViewCell> OVSectionsMessagesTableViewController::cellForRowAt(
    pf::UITableView&, const pf::IndexPath&) {
    pf::fatal("to be subclassed");
}

void OVSectionsMessagesTableViewController::willDisplay(pf::UITableView&, pf::UITableViewCell& cell,
                                                        const pf::IndexPath& indexPath) {
    // Overwrites the earlier value, so a row shown again at a new height updates its estimate.
    cellHeights[indexPath] = cell.frame().size.height;
}

std::optional<pf::CGFloat> OVSectionsMessagesTableViewController::estimatedHeightForRowAt(
    pf::UITableView&, const pf::IndexPath& indexPath) {
    // The stored height may belong to another message that held this index path earlier. That
    // affects the estimate alone: the real height comes from heightForRowAt.
    auto found = cellHeights.find(indexPath);
    return found != cellHeights.end() ? found->second : kDefaultEstimatedRowHeight;
}

std::optional<pf::CGFloat> OVSectionsMessagesTableViewController::heightForRowAt(pf::UITableView&,
                                                                                 const pf::IndexPath&) {
    return pf::UITableViewAutomaticDimension;
}

std::optional<pf::CGFloat> OVSectionsMessagesTableViewController::heightForHeaderInSection(pf::UITableView&,
                                                                                           long) {
    return kHeaderHeight;
}

std::optional<pf::CGFloat> OVSectionsMessagesTableViewController::estimatedHeightForHeaderInSection(
    pf::UITableView&, long) {
    // Equal to the real header height, so the estimate needs no later correction.
    return kHeaderHeight;
}

std::optional<pf::CGFloat> OVSectionsMessagesTableViewController::heightForFooterInSection(pf::UITableView&,
                                                                                           long) {
    return pf::leastNormalMagnitude;
}
