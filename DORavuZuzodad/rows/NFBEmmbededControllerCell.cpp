/*
 * Hosts a view controller supplied by the row inside a table cell. The cell layout is built in
 * code and registered as a nib. setup() removes the child left from the previous row, asks the
 * row's closure for a new one, attaches it to the form's controller and the placeholder view, and
 * then applies the row's height. The cell refers to the child only weakly, and prepareForReuse()
 * detaches it as well.
 */
#include "DORavuZuzodad/rows/NFBEmmbededControllerCell.hpp"

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "DORavuZuzodad/form/NFBNibBuilding.hpp"
#include "DORavuZuzodad/form/NFBStandardTableViewController.hpp"
#include "DORavuZuzodad/rows/NFBEmmbededControllerRow.hpp"
#include "NKExtensions/ui/UIViewControllerHelpers.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/UIStackView.hpp"

namespace {

constexpr pf::CGFloat kContainerHeight = 100;

// A vertical stack between the margins: title, subtitle, validation message (each hidden
// while empty), then the container at full width with its height constraint.
std::vector<std::shared_ptr<pf::UIView>> makeEmmbededControllerCell(const std::shared_ptr<pf::UIResponder>&) {
    auto cell = pf::UIView::make<NFBEmmbededControllerCell>();
    const auto stack = nfb::makeTitleStack(4);
    auto error = pf::UIView::make<pf::UILabel>();
    auto container = pf::UIView::make();
    // The height of 100 is only a start value: setup() replaces it with the row's fixed height or
    // switches the constraint off.
    auto height = container->heightAnchor().constraint(kContainerHeight);
    container->addConstraint(height);
    stack.stack->addArrangedSubview(error);
    stack.stack->addArrangedSubview(container);
    nfb::pinInsideContent(*cell, stack.stack, 4);

    cell->nkTitleLabel = stack.title;
    cell->nkSubTitleLabel = stack.subtitle;
    cell->errorLabel = error;
    cell->controllerPlaceholder = container;
    cell->heightConstraint = height;
    return {cell};
}

}  // namespace

NFBEmmbededControllerCell::NFBEmmbededControllerCell(pf::UITableViewCellStyle style,
                                                     std::optional<std::string> reuseIdentifier)
    : NFBCell(style, std::move(reuseIdentifier)) {}

NFBEmmbededControllerCell::NFBEmmbededControllerCell(const pf::Rect& frame) : NFBCell(frame) {}

NFBEmmbededControllerCell::~NFBEmmbededControllerCell() = default;

void NFBEmmbededControllerCell::registerNib() {
    nfb::registerLibraryNib(kNFBEmmbededControllerCellIdentifier, makeEmmbededControllerCell);
}

void NFBEmmbededControllerCell::awakeFromNib() {
    NFBCell::awakeFromNib();
    setClipsToBounds(false);
    // The qualified call goes straight to the table cell's implementation, past any override in a
    // class between.
    UITableViewCell::setSelectionStyle(pf::UITableViewCellSelectionStyle::none);
}

void NFBEmmbededControllerCell::prepareForReuse() {
    NFBCell::prepareForReuse();
    // Detaches the child now, so that it does not stay with the form's controller while the cell
    // waits for another row.
    removePreviousController();
}

void NFBEmmbededControllerCell::removePreviousController() {
    if (auto current = currentController.lock()) {
        // viewIfLoaded() avoids loading a view merely to remove it.
        if (auto view = current->viewIfLoaded()) {
            view->removeFromSuperview();
        }
    }
    // Locked again because the first strong reference has ended by now and the child may be gone
    // since its view was removed.
    if (auto current = currentController.lock()) {
        current->removeFromParent();
    }
    currentController.reset();
}

void NFBEmmbededControllerCell::setup(const std::shared_ptr<NFBRow>& row,
                                      const std::shared_ptr<NFBStandardTableViewController>& controller,
                                      bool isEditing) {
    NFBCell::setup(row, controller, isEditing);
    // Needed here too, since setup() may run again without a reuse in between. It has to precede
    // the closure: if that returned the same controller, a later removal would detach it right
    // after it was added.
    removePreviousController();
    auto* embedRow = dynamic_cast<NFBEmmbededControllerRow*>(row.get());
    if (embedRow == nullptr) {
        pf::fatal("NFBEmmbededControllerCell: the row is not an NFBEmmbededControllerRow");
    }
    // Without a closure the placeholder simply stays empty; with one, a null controller is a fatal
    // error.
    if (embedRow->emmbededControllerClosure) {
        // A copy: the closure may replace the row's closure.
        auto closure = embedRow->emmbededControllerClosure;
        auto child = closure();
        if (!child) {
            pf::fatal("NFBEmmbededControllerCell: the row's closure made no controller");
        }
        if (!controllerPlaceholder) {
            pf::fatal("NFBEmmbededControllerCell: the nib connects no container for the controller");
        }
        nk::addChildViewController(controller, child, controllerPlaceholder);
        // Recorded for removePreviousController(). The reference is weak, so the child lives on
        // only if something else, such as its parent controller, holds it.
        currentController = child;
    }
    if (heightConstraint) {
        if (embedRow->fixedHeight) {
            // The constant is set before activation, so an inactive constraint does not come back
            // with an earlier row's height.
            heightConstraint->setConstant(*embedRow->fixedHeight);
            heightConstraint->setActive(true);
        } else {
            // With no fixed height the container is sized by the remaining constraints, such as
            // those of the embedded view.
            heightConstraint->setActive(false);
        }
    }
}
