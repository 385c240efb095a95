// The form row that edits one line of text in a suggestion text field. Its value is its
// `title`; besides the single-line text row's traits, border, height and placeholder it holds
// the host's suggestion handler, its selection handler and the look of the suggestion bar, all
// of which its cell hands to the field.
//
// Making a row registers its cell's nib "NFBPredictableTextFieldCell" in the library's bundle
// (once per service context), so a form can show it as soon as it is built. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "DORavuZuzodad/suggest/NFBPredictableTextField.hpp"
#include "DORavuZuzodad/suggest/NFBPredictableTextFieldAppearence.hpp"
#include "DORavuZuzodad/text/NFBTextFieldRow.hpp"

inline constexpr const char* kNFBPredictableTextFieldCellIdentifier = "NFBPredictableTextFieldCell";

class NFBPredictableTextFieldRow : public NFBTextFieldRow {
public:
    using PredictionsHandler = NFBPredictableTextField::PredictionsHandler;
    using OnSelectHandler = NFBPredictableTextField::OnSelectHandler;

    // init(): every field at its default, no look.
    NFBPredictableTextFieldRow();
    // init(title:placeholder:subtitle:mode:appearance:changedValueBlock:predictions:onSelect:).
    NFBPredictableTextFieldRow(std::optional<std::string> title, std::optional<std::string> placeholder,
                               std::optional<std::string> subtitle, std::shared_ptr<NFBTextFieldMode> mode,
                               NFBPredictableTextFieldAppearence appearance,
                               ValueChangedBlock changedValueBlock, PredictionsHandler predictions,
                               OnSelectHandler onSelect = nullptr);
    // The same with the standard text mode and the flat look.
    NFBPredictableTextFieldRow(std::optional<std::string> title, std::optional<std::string> placeholder,
                               std::optional<std::string> subtitle, ValueChangedBlock changedValueBlock,
                               PredictionsHandler predictions, OnSelectHandler onSelect = nullptr);

    // Asked by the field for suggestions for its current text; none leaves the field's own.
    PredictionsHandler predictionsHandler;
    // Given the suggestion the user taps; none puts the suggestion's text into the field.
    OnSelectHandler onSelectHandler;
    // The look of the suggestion bar; the full initialisers always set it.
    std::optional<NFBPredictableTextFieldAppearence> appearance;

    std::string nkfIdentifier() const override { return kNFBPredictableTextFieldCellIdentifier; }
};
