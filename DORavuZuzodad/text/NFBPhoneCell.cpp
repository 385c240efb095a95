/*
 * Builds phone rows and adapts the text-field cell to phone input. The region and the as-you-type
 * formatting are set once, on waking from the nib, and not again for each row.
 */
#include "DORavuZuzodad/text/NFBPhoneCell.hpp"

#include "platform/runtime/Locale.hpp"
#include "platform/values/Text.hpp"

NFBPhoneRow::NFBPhoneRow(std::optional<std::string> title, std::optional<std::string> placeholder,
                         std::optional<std::string> subtitle, ValueChangedBlock changedValueBlock)
    : NFBPhoneRow(std::move(title), std::move(placeholder), std::move(subtitle),
                  NFBTextFieldMode::phone(true), std::move(changedValueBlock)) {}

NFBPhoneRow::NFBPhoneRow(std::optional<std::string> title, std::optional<std::string> placeholder,
                         std::optional<std::string> subtitle, std::shared_ptr<NFBTextFieldMode> mode,
                         ValueChangedBlock changedValueBlock)
    : NFBPhoneRow() {
    this->title = std::move(title);
    this->subtitle = std::move(subtitle);
    this->placeholder = std::move(placeholder);
    this->mode = std::move(mode);
    valueChangedBlock = std::move(changedValueBlock);
}

void NFBPhoneCell::awakeFromNib() {
    NFBTextFieldCell::awakeFromNib();
    // Any other kind of text field is accepted and simply gets no region or formatting.
    if (auto phone = std::dynamic_pointer_cast<NFBPhoneTextField>(textField)) {
        phone->setDefaultRegion(pf::Locale::current().regionCode().value_or(kFallbackRegion));
        phone->isAsYouTypeFormatterEnabled = true;
    }
}

void NFBPhoneCell::editingChanged(pf::UITextField& changed) {
    // Trimming comes before the base handler, which works from the field's text: " 0612 " becomes
    // "0612" first, so the spaces do not reach the row's title.
    field().setText(pf::text::trimmingWhitespace(field().text()));
    NFBTextFieldCell::editingChanged(changed);
}
