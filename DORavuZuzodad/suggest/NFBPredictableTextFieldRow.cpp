/*
 * Collects what a suggestion text row needs and leaves its use to the cell. The constructors form
 * a chain: the short one supplies a text mode and a look to the full one, which starts from the
 * default one. Nib registration therefore sits in a single place and runs before the values are
 * filled in.
 */
#include "DORavuZuzodad/suggest/NFBPredictableTextFieldRow.hpp"

#include <utility>

#include "DORavuZuzodad/suggest/NFBPredictableTextFieldCell.hpp"

NFBPredictableTextFieldRow::NFBPredictableTextFieldRow() {
    NFBPredictableTextFieldCell::registerNib();
}

NFBPredictableTextFieldRow::NFBPredictableTextFieldRow(
    std::optional<std::string> title, std::optional<std::string> placeholder,
    std::optional<std::string> subtitle, std::shared_ptr<NFBTextFieldMode> mode,
    NFBPredictableTextFieldAppearence appearance, ValueChangedBlock changedValueBlock,
    PredictionsHandler predictions, OnSelectHandler onSelect)
    : NFBPredictableTextFieldRow() {
    // The parameters hide the members of the same name, so without the qualifier each would be
    // assigned to itself.
    this->title = std::move(title);
    this->subtitle = std::move(subtitle);
    this->placeholder = std::move(placeholder);
    this->mode = std::move(mode);
    valueChangedBlock = std::move(changedValueBlock);
    predictionsHandler = std::move(predictions);
    onSelectHandler = std::move(onSelect);
    // Storing a value here means the cell's setup will assign the look and so trigger a refresh of
    // the bar.
    this->appearance = appearance;
}

NFBPredictableTextFieldRow::NFBPredictableTextFieldRow(std::optional<std::string> title,
                                                       std::optional<std::string> placeholder,
                                                       std::optional<std::string> subtitle,
                                                       ValueChangedBlock changedValueBlock,
                                                       PredictionsHandler predictions,
                                                       OnSelectHandler onSelect)
    : NFBPredictableTextFieldRow(std::move(title), std::move(placeholder), std::move(subtitle),
                                 NFBTextFieldMode::standardText(),
                                 NFBPredictableTextFieldAppearence::extensionStyle,
                                 std::move(changedValueBlock), std::move(predictions), std::move(onSelect)) {}
