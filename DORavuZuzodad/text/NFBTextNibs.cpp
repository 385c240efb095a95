/*
 * Builds the cells of the text rows in code and registers one factory per cell identifier. The
 * single-line factories create a field and pass it to makeFieldCell, which adds any trailing view
 * and then relies on makeColumnCell for the shared column; the text-view factory calls
 * makeColumnCell directly. Every factory connects its cell's outlets before returning it, since
 * the cell code reads them without building anything itself. Views start without touch handling,
 * and the height constraints start inactive.
 */
#include "DORavuZuzodad/text/NFBTextNibs.hpp"

#include <utility>
#include <vector>

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "DORavuZuzodad/form/NFBNibBuilding.hpp"
#include "DORavuZuzodad/text/NFBDateTextFieldCell.hpp"
#include "DORavuZuzodad/text/NFBNumberTextFieldCell.hpp"
#include "DORavuZuzodad/text/NFBPasswordTextFieldCell.hpp"
#include "DORavuZuzodad/text/NFBPhoneCell.hpp"
#include "DORavuZuzodad/text/NFBTextFieldCell.hpp"
#include "DORavuZuzodad/text/NFBTextViewCell.hpp"
#include "platform/ui/controls/UIButton.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/Selector.hpp"
#include "platform/ui/core/UIStackView.hpp"

namespace nfb {

namespace {

using Views = std::vector<std::shared_ptr<pf::UIView>>;

// The common frame of the text cells: a column of [editor line, subtitle, error] between the
// two content margins, 6 points from the top and the bottom.
template <class Cell>
std::shared_ptr<Cell> makeColumnCell(const std::shared_ptr<pf::UIView>& line) {
    auto cell = pf::UIView::make<Cell>(pf::Rect(0, 0, 320, 44));
    auto column = makeStack(pf::UILayoutConstraintAxis::vertical, 2);
    auto subtitle = makeWrappingLabel();
    auto error = makeWrappingLabel();
    // The order of these calls is the order on screen, from top to bottom.
    column->addArrangedSubview(line);
    column->addArrangedSubview(subtitle);
    column->addArrangedSubview(error);
    pinInsideContent(*cell, column, 6);
    cell->nkSubTitleLabel = subtitle;
    cell->errorLabel = error;
    return cell;
}

// A text-field cell around `field`, with `trailing` (30 × 30) after it when given. The height
// constraint of the field is made inactive; the cell's setup switches it.
template <class Cell>
std::shared_ptr<Cell> makeFieldCell(const std::shared_ptr<NFBTextField>& field,
                                    const std::shared_ptr<pf::UIView>& trailing = nullptr) {
    // Without a trailing view the field itself is the editor line, and no wrapper is made.
    std::shared_ptr<pf::UIView> line = field;
    if (trailing) {
        line = pf::UIView::make();
        // The cast gives both list entries the same pointer type, which the braced list needs to
        // be deduced.
        for (const auto& part : {std::static_pointer_cast<pf::UIView>(field), trailing}) {
            part->setTranslatesAutoresizingMaskIntoConstraints(false);
            line->addSubview(part);
        }
        line->addConstraints({field->leadingAnchor().constraint(line->leadingAnchor()),
                              field->topAnchor().constraint(line->topAnchor()),
                              line->bottomAnchor().constraint(field->bottomAnchor()),
                              trailing->leadingAnchor().constraint(field->trailingAnchor(), 8),
                              line->trailingAnchor().constraint(trailing->trailingAnchor()),
                              trailing->centerYAnchor().constraint(field->centerYAnchor()),
                              trailing->widthAnchor().constraint(30.0),
                              trailing->heightAnchor().constraint(30.0)});
    }
    auto cell = makeColumnCell<Cell>(line);
    // The field ignores touches until NFBTextFieldCell::setEditMode enables it.
    field->setUserInteractionEnabled(false);
    cell->textField = field;
    // The 40 is only a starting value: setup replaces it with the row's
    // minTextFieldHeightInRoundedRect when it activates the constraint.
    cell->textFieldHeightConstraint = field->heightAnchor().constraint(40.0);
    return cell;
}

Views makeTextFieldCell(const std::shared_ptr<pf::UIResponder>&) {
    return {makeFieldCell<NFBTextFieldCell>(NFBTextField::make())};
}

Views makePasswordCell(const std::shared_ptr<pf::UIResponder>&) {
    auto field = NFBTextField::make();
    field->setSecureTextEntry(true);
    auto button = pf::UIView::make<pf::UIButton>(pf::UIButton::ButtonType::custom);
    auto cell = makeFieldCell<NFBPasswordTextFieldCell>(field, button);
    // The button can be wired only now, because its target is the cell, and the cell is built
    // around the button.
    button->addTarget(cell, PF_SELECTOR(NFBPasswordTextFieldCell, showHidePasswordHasBeenPressed),
                      pf::UIControlEvents::touchUpInside);
    cell->showHidePassword = button;
    return {cell};
}

Views makeNumberCell(const std::shared_ptr<pf::UIResponder>&) {
    return {makeFieldCell<NFBNumberTextFieldCell>(NFBNumberTextField::make())};
}

Views makePhoneCell(const std::shared_ptr<pf::UIResponder>&) {
    return {makeFieldCell<NFBPhoneCell>(NFBPhoneTextField::make())};
}

Views makeDateCell(const std::shared_ptr<pf::UIResponder>&) {
    // The date cell uses the plain text field; what sets it apart is the cell class alone.
    return {makeFieldCell<NFBDateTextFieldCell>(NFBTextField::make())};
}

// The text view (not scrolling, so that its height follows its text) with the title label laid
// over its first line as the placeholder, and the at-least height constraint, inactive.
Views makeTextViewCell(const std::shared_ptr<pf::UIResponder>&) {
    auto textView = pf::UIView::make<pf::UITextView>();
    textView->setScrollEnabled(false);
    textView->setUserInteractionEnabled(false);
    // The text view must already be inside the cell when the placeholder is constrained to it
    // below, because constraints need a common ancestor, here the content view.
    auto cell = makeColumnCell<NFBTextViewCell>(textView);
    auto placeholder = pf::UIView::make<pf::UILabel>();
    placeholder->setTranslatesAutoresizingMaskIntoConstraints(false);
    const auto& content = cell->contentView();
    content->addSubview(placeholder);
    // Only the leading and top edges are tied, 5 points in and 8 points down from the text view's
    // corner, so the label takes its own size.
    content->addConstraints({placeholder->leadingAnchor().constraint(textView->leadingAnchor(), 5),
                             placeholder->topAnchor().constraint(textView->topAnchor(), 8)});
    cell->textView = textView;
    // The label serves as the cell's title label, so code that works on nkTitleLabel acts on the
    // placeholder.
    cell->nkTitleLabel = placeholder;
    // Height of at least 0, with no second view to compare with. It demands nothing until it is
    // given a larger constant and activated.
    cell->minHeight = pf::NSLayoutConstraint::make(textView, pf::NSLayoutAttribute::height,
                                                   pf::NSLayoutRelation::greaterThanOrEqual, nullptr,
                                                   pf::NSLayoutAttribute::notAnAttribute, 1, 0);
    return {cell};
}

}  // namespace

void registerTextResources() {
    // Each name must be the identifier its row reports: NFBTextFieldRow::nkfIdentifier, for
    // instance, returns the constant used in the first entry. A new kind of text cell needs an
    // entry here as well as a factory.
    const std::pair<const char*, pf::UINib::Factory> nibs[] = {
        {kNFBTextFieldCellIdentifier, makeTextFieldCell},
        {kNFBPasswordTextFieldCellIdentifier, makePasswordCell},
        {kNFBTextViewCellIdentifier, makeTextViewCell},
        {kNFBNumberTextFieldCellIdentifier, makeNumberCell},
        {kNFBPhoneCellIdentifier, makePhoneCell},
        {kNFBDateTextFieldCellIdentifier, makeDateCell},
    };
    for (const auto& [name, factory] : nibs) {
        // The factory is handed over as a function and not called here, so registering builds no
        // views.
        registerLibraryNib(name, factory);
    }
}

}  // namespace nfb
