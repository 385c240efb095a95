// The list that the drawer choice picker embeds for choices shown as buttons: a plain table
// with one row per choice matching the drawer's search text (in the given order), where a tap
// on a row answers with that one choice. It fades the drawer's separator in while the list is
// scrolled away from its top, and fills the drawer's empty-state label when nothing matches.
//
// Made in code by controller(); the drawer sets `separator` and `emptyViewLabel` before the
// view loads. The controller holds both views strongly, the answer closure and the choices.
// Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/content/OVSimpleObject.hpp"
#include "Merrow/pickers/OVBasicInputEmmbeddedController.hpp"
#include "platform/ui/controllers/UITableViewController.hpp"
#include "platform/ui/controls/UILabel.hpp"

class OVListInputTableViewController : public pf::UITableViewController,
                                       public OVBasicInputEmmbeddedController {
public:
    using Items = std::vector<std::shared_ptr<OVSimpleObject>>;

    // The cell's nib and reuse identifier.
    const std::string xibName = "ButtonInputViewCell";
    std::optional<std::string> currentSearch;
    // All choices, in the order received.
    std::optional<Items> orignialContent;
    // The choices shown.
    Items content;
    std::shared_ptr<pf::UIView> separator;
    std::shared_ptr<pf::UILabel> emptyViewLabel;
    std::optional<OVInputSendClosure> sendClosure;

    OVListInputTableViewController() : pf::UITableViewController(pf::UITableViewStyle::plain) {}

    // A plain list of `content`; its view is not loaded.
    static std::shared_ptr<OVListInputTableViewController> controller(Items content);

    // Filters the choices by the search, fills or hides the empty-state label, reloads.
    virtual void updateUI();

    // --- OVBasicInputEmmbeddedController ---
    // A tap answers once: the taps after it are dropped.
    void setSendClosure(OVInputSendClosure closure) override {
        sendClosure = ov::answeringOnce(std::move(closure));
    }
    void setCurrentSearch(std::optional<std::string> text) override;
    std::shared_ptr<pf::UIScrollView> scrollView() override;
    // The height of all rows.
    pf::CGFloat maxHeight() override;
    void pulleyReturnToPartialPosition() override;
    bool supportScrolling(OVDrawerPosition position) override { return position == OVDrawerPosition::open; }

    void viewDidLoad() override;
    long numberOfRowsInSection(pf::UITableView&, long) override { return static_cast<long>(content.size()); }
    std::shared_ptr<pf::UITableViewCell> cellForRowAt(pf::UITableView& tableView,
                                                      const pf::IndexPath& indexPath) override;
    void didSelectRowAt(pf::UITableView& tableView, const pf::IndexPath& indexPath) override;
    void scrollViewDidScroll(pf::UIScrollView& scrollView) override;
};

namespace ov {

// The text of the empty-state label of the drawer's lists: "Oops...", a line break, then
// "No results found for" and the search text between quotation marks, both in bold.
pf::AttributedString noResultsText(const std::optional<std::string>& search);

// The choices of `items` whose title contains `search` (ignoring case and diacritics), in
// order; every choice when the search is absent or empty.
std::vector<std::shared_ptr<OVSimpleObject>> filterChoices(
    const std::vector<std::shared_ptr<OVSimpleObject>>& items, const std::optional<std::string>& search);

}  // namespace ov
