/*
 * Builds the suggestion cell in code, registers that builder as its nib, and configures the cell
 * from its row. The builder wires the outlets that the text cell and this class read later. Setup
 * runs the text cell's own setup first, then overrides autocorrection and passes the row's
 * handlers and look to the field. The two typed accessors stop the program when the cell is paired
 * with the wrong field or row.
 */
#include "DORavuZuzodad/suggest/NFBPredictableTextFieldCell.hpp"

#include <vector>

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/UIStackView.hpp"

namespace {

using Views = std::vector<std::shared_ptr<pf::UIView>>;

// The cell's nib: a column of [field, subtitle, error] between the content margins, 6 points
// from the top and the bottom, like the other text cells. The field's 40-point height
// constraint starts inactive; the cell's setup switches it.
Views makePredictableTextFieldCell(const std::shared_ptr<pf::UIResponder>&) {
    auto cell = pf::UIView::make<NFBPredictableTextFieldCell>(pf::Rect(0, 0, 320, 44));
    const auto& content = cell->contentView();
    auto field = NFBPredictableTextField::make();
    field->setUserInteractionEnabled(false);
    auto column = pf::UIView::make<pf::UIStackView>();
    column->setAxis(pf::UILayoutConstraintAxis::vertical);
    column->setSpacing(2);
    // Otherwise the constraints derived from the column's frame would conflict with the ones added
    // below.
    column->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto subtitle = pf::UIView::make<pf::UILabel>();
    // Zero means no line limit, so a long subtitle wraps and makes the column taller.
    subtitle->setNumberOfLines(0);
    auto error = pf::UIView::make<pf::UILabel>();
    error->setNumberOfLines(0);
    column->addArrangedSubview(field);
    column->addArrangedSubview(subtitle);
    column->addArrangedSubview(error);
    content->addSubview(column);
    auto left = column->leadingAnchor().constraint(content->leadingAnchor(), 15);
    // Measured from the column to the content edge, so the constant is a positive inset. In
    // content 320 points wide the column spans 15 to 310, which is 295 points.
    auto right = content->trailingAnchor().constraint(column->trailingAnchor(), 10);
    content->addConstraints({left, right, column->topAnchor().constraint(content->topAnchor(), 6),
                             content->bottomAnchor().constraint(column->bottomAnchor(), 6)});
    cell->nkSubTitleLabel = subtitle;
    cell->errorLabel = error;
    cell->leftContentConstraint = left;
    cell->rightContentConstraint = right;
    cell->textField = field;
    cell->textFieldHeightConstraint = field->heightAnchor().constraint(40.0);
    return {cell};
}

}  // namespace

void NFBPredictableTextFieldCell::registerNib() {
    nfb::registerLibraryNib(kNFBPredictableTextFieldCellIdentifier, makePredictableTextFieldCell);
}

NFBPredictableTextField& NFBPredictableTextFieldCell::predictableTextField() const {
    // The cast gives null both for an empty outlet and for a field of another class, so one check
    // covers both.
    auto* predictable = dynamic_cast<NFBPredictableTextField*>(textField.get());
    if (predictable == nullptr) {
        pf::fatal(className() + ": the textField outlet must be a suggestion text field");
    }
    return *predictable;
}

NFBPredictableTextFieldRow& NFBPredictableTextFieldCell::predictableRow() const {
    auto* row = dynamic_cast<NFBPredictableTextFieldRow*>(currentAssociatedRow.get());
    if (row == nullptr) {
        pf::fatal(className() + ": the cell needs a suggestion text row");
    }
    return *row;
}

void NFBPredictableTextFieldCell::setup(const std::shared_ptr<NFBRow>& row,
                                        const std::shared_ptr<NFBStandardTableViewController>& controller,
                                        bool isEditing) {
    // Must come before the lines below, so that the autocorrection setting made here has the last
    // word over the text cell's.
    NFBTextFieldCell::setup(row, controller, isEditing);
    auto& r = predictableRow();
    auto& f = predictableTextField();
    // The suggestion bar stands in for the keyboard's own corrections, whatever the mode says.
    f.setAutocorrectionType(pf::UITextAutocorrectionType::no);
    if (r.predictionsHandler) {
        f.predictions(r.predictionsHandler);
    }
    // Unlike the suggestion handler, this one is replaced on each setup, so a reused cell cannot
    // call the selection handler of an earlier row. As one is set in both branches, the bar's
    // fallback of writing the text itself is not reached after setup.
    if (r.onSelectHandler) {
        f.onSelect(r.onSelectHandler);
    } else {
        // Works on the field passed in and captures nothing, so storing it in the field creates no
        // ownership cycle.
        f.onSelect([](const std::shared_ptr<NFBPrediction>& prediction, NFBPredictableTextField& field) {
            field.setText(prediction ? prediction->string : std::nullopt);
        });
    }
    if (r.appearance) {
        // Kept last because assigning the look refreshes at once, and that refresh calls the
        // suggestion handler. Done earlier, it could ask the handler of a reused cell's previous
        // row.
        f.setPredictionAppearence(*r.appearance);
    }
}
