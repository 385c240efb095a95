/*
 * Builds text rows through a chain of constructors: the short one adds the standard mode, the full
 * one first runs the default one. Each of them thus registers the cell nibs before the row can be
 * shown.
 */
#include "DORavuZuzodad/text/NFBTextFieldRow.hpp"

#include "DORavuZuzodad/text/NFBTextNibs.hpp"

NFBTextFieldRow::NFBTextFieldRow() {
    nfb::registerTextResources();
}

NFBTextFieldRow::NFBTextFieldRow(std::optional<std::string> title, std::optional<std::string> placeholder,
                                 std::optional<std::string> subtitle, ValueChangedBlock changedValueBlock)
    : NFBTextFieldRow(std::move(title), std::move(placeholder), std::move(subtitle),
                      NFBTextFieldMode::standardText(), std::move(changedValueBlock)) {}

NFBTextFieldRow::NFBTextFieldRow(std::optional<std::string> title, std::optional<std::string> placeholder,
                                 std::optional<std::string> subtitle, std::shared_ptr<NFBTextFieldMode> mode,
                                 ValueChangedBlock changedValueBlock)
    : NFBTextFieldRow() {
    this->title = std::move(title);
    this->subtitle = std::move(subtitle);
    this->placeholder = std::move(placeholder);
    // Must not be null, because NFBTextFieldCell::setup dereferences the mode without a check.
    this->mode = std::move(mode);
    valueChangedBlock = std::move(changedValueBlock);
}
