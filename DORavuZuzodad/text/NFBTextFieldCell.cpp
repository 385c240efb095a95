/*
 * Moves values between a text row and its field, and steers the keyboard from one field to the
 * next. setup copies the row into the field; after that, editing-changed events and the end of
 * editing both go through editingChanged, which copies the text back and reports it. setEditMode
 * switches the field on or off and prepares the return key just before the keyboard appears.
 * Return presses and toolbar buttons end in goToNextField or lastReturnKeyHasBeenPressed, which
 * leave the move itself to the editable controller.
 */
#include "DORavuZuzodad/text/NFBTextFieldCell.hpp"

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "DORavuZuzodad/form/NFBEditableTableViewController.hpp"
#include "DORavuZuzodad/text/UITextFieldHelpers.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/ui/controllers/UIToolbar.hpp"
#include "platform/ui/core/Selector.hpp"

// Relays four of the delegate questions to the cell. The remaining ones are not overridden here,
// so they get whatever the delegate interface answers by default.
class NFBTextFieldCell::FieldDelegate : public pf::UITextFieldDelegate {
public:
    explicit FieldDelegate(NFBTextFieldCell& cell) : m_cell(cell) {}

    std::optional<bool> textFieldShouldReturn(pf::UITextField& field) override {
        return m_cell.textFieldShouldReturn(field);
    }
    std::optional<bool> textField(pf::UITextField& field, pf::Range range,
                                  const std::string& replacement) override {
        return m_cell.textFieldShouldChangeCharacters(field, range, replacement);
    }
    std::optional<bool> textFieldShouldBeginEditing(pf::UITextField& field) override {
        return m_cell.textFieldShouldBeginEditing(field);
    }
    std::optional<bool> textFieldShouldEndEditing(pf::UITextField& field) override {
        return m_cell.textFieldShouldEndEditing(field);
    }

private:
    // A plain reference, because the cell owns this object and a shared pointer back would keep
    // both alive for ever. Code that keeps the result of fieldDelegate() must not use it after the
    // cell is gone.
    NFBTextFieldCell& m_cell;
};

NFBTextFieldCell::NFBTextFieldCell(pf::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
    : NFBEditableCell(style, std::move(reuseIdentifier)),
      m_fieldDelegate(std::make_shared<FieldDelegate>(*this)) {}

NFBTextFieldCell::NFBTextFieldCell(const pf::Rect& frame)
    : NFBEditableCell(frame), m_fieldDelegate(std::make_shared<FieldDelegate>(*this)) {}

std::shared_ptr<pf::UITextFieldDelegate> NFBTextFieldCell::fieldDelegate() const {
    return m_fieldDelegate;
}

NFBTextFieldCell::~NFBTextFieldCell() = default;

NFBTextField& NFBTextFieldCell::field() const {
    if (!textField) {
        pf::fatal(className() + ": the textField outlet is not connected");
    }
    return *textField;
}

NFBTextFieldRow& NFBTextFieldCell::objectRow() const {
    // The cast gives null both for a missing row and for a row of another kind, so one check
    // covers the two cases.
    auto* row = dynamic_cast<NFBTextFieldRow*>(currentAssociatedRow.get());
    if (row == nullptr) {
        pf::fatal(className() + ": the cell needs a text-field row");
    }
    return *row;
}

void NFBTextFieldCell::awakeFromNib() {
    NFBEditableCell::awakeFromNib();
    // The outlet has to be connected by now, since field() ends in pf::fatal without it. The field
    // keeps only a weak reference to this delegate; m_fieldDelegate is what keeps it alive.
    field().setDelegate(m_fieldDelegate);
    field().addTarget(shared_from_this(), PF_SELECTOR(NFBTextFieldCell, editingChanged),
                      pf::UIControlEvents::editingChanged);
}

void NFBTextFieldCell::setup(const std::shared_ptr<NFBRow>& row,
                             const std::shared_ptr<NFBStandardTableViewController>& controller,
                             bool isEditing) {
    // A reused cell still editing another row's value ends that edit first, so the text it
    // stores on the way out goes to the row it belongs to and not to the new one.
    if (textField && textField->isFirstResponder() && currentAssociatedRow && currentAssociatedRow != row) {
        textField->resignFirstResponder();
    }
    // This has to come before objectRow(), which reads the row the cell is now associated with.
    NFBEditableCell::setup(row, controller, isEditing);
    auto& r = objectRow();
    auto& f = field();
    f.setText(r.title);
    const auto& mode = *r.mode;
    f.setKeyboardType(mode.keyboardType);
    f.setAutocorrectionType(mode.autocorrectionType);
    f.setAutocapitalizationType(mode.autocapitalizationType);
    f.setReturnKeyType(mode.returnKeyType);
    f.setClearButtonMode(mode.clearButtonMode);
    f.setSecureTextEntry(mode.isSecureTextEntry);
    f.setKeyboardAppearance(r.theme->keyboardAppearance);
    const auto font = r.theme->titleTextAttribute->preferredFont();
    pf::TextAttributes placeholder;
    placeholder.foregroundColor = r.theme->placeholderColor;
    placeholder.font = font;
    // A row without a placeholder gives an empty string, which also clears the placeholder a
    // reused cell showed for its previous row.
    f.setAttributedPlaceholder(pf::AttributedString(r.placeholder.value_or(""), placeholder));
    f.setTextColor(r.theme->titleTextAttribute->color);
    f.setFont(font);
    if (pf::PlatformInfo::current().osMajor >= 10) {
        f.setTextContentType(mode.textContentType);
    }
    f.setBorderStyle(r.borderStyle);
    // Both branches set the state explicitly because the cell may be reused: a rounded-rect row
    // turns the fixed height on with its own constant, and a following row with another border
    // must turn it off again.
    if (textFieldHeightConstraint) {
        if (r.borderStyle == pf::UITextBorderStyle::roundedRect) {
            textFieldHeightConstraint->setActive(true);
            textFieldHeightConstraint->setConstant(r.minTextFieldHeightInRoundedRect);
        } else {
            textFieldHeightConstraint->setActive(false);
        }
    }
    f.goToNextFieldAfterAutocomplete = r.goToNextFieldAfterAutocomplete;
}

void NFBTextFieldCell::setEditMode(bool editing, bool animated) {
    NFBEditableCell::setEditMode(editing, animated);
    auto& f = field();
    if (editing) {
        // Touches are enabled and the return key is chosen before the field becomes first
        // responder, so the keyboard comes up with the right key and toolbar.
        f.setUserInteractionEnabled(true);
        if (objectRow().mode->automaticReturnKeyManagement) {
            manageGoToNextField();
        }
        f.becomeFirstResponder();
    } else {
        // Resigning makes the platform ask textFieldShouldEndEditing, which stores the final text
        // in the row before the field stops taking touches.
        f.resignFirstResponder();
        f.setUserInteractionEnabled(false);
    }
}

bool NFBTextFieldCell::hasNextField() {
    auto controller = parentController.lock();
    if (!controller || !currentAssociatedRow) {
        return false;
    }
    // A row that the controller cannot locate has no position to search from, so it counts as
    // having no next field.
    auto index = controller->indexPath(*currentAssociatedRow);
    if (!index) {
        return false;
    }
    auto editable = editableParentViewController();
    return editable && editable->nextEditableIndex(index).has_value();
}

bool NFBTextFieldCell::keyboardHasAReturnKey() {
    using Keyboard = pf::UIKeyboardType;
    switch (field().keyboardType()) {
        case Keyboard::default_:
        case Keyboard::asciiCapable:
        case Keyboard::URL:
        case Keyboard::emailAddress:
        case Keyboard::twitter:
        case Keyboard::webSearch:
            return true;
        case Keyboard::numbersAndPunctuation:
        case Keyboard::numberPad:
        case Keyboard::phonePad:
        case Keyboard::namePhonePad:
        case Keyboard::decimalPad:
        case Keyboard::asciiCapableNumberPad:
            return false;
    }
    // Reached only for a value outside the listed enumerators; it is treated as a keyboard without
    // a return key.
    return false;
}

void NFBTextFieldCell::manageGoToNextField() {
    auto& f = field();
    // A following field wins over the save-on-last-field rule. For example, a phone-pad field with
    // an editable row after it gets the Next return key and, as phonePad counts as having no
    // return key, the Next toolbar as well. When neither case applies, the return key type that
    // setup took from the mode stays.
    if (hasNextField()) {
        f.setReturnKeyType(pf::UIReturnKeyType::next);
        if (!keyboardHasAReturnKey()) {
            f.setInputAccessoryView(toolBarWithNextAction());
        }
        return;
    }
    auto editable = editableParentViewController();
    if (editable && editable->shouldSaveWhenLastEditableFieldIsPopulated()) {
        f.setReturnKeyType(pf::UIReturnKeyType::done);
        if (!keyboardHasAReturnKey()) {
            f.setInputAccessoryView(toolBarWithDoneAction());
        }
    }
}

std::shared_ptr<pf::UIView> NFBTextFieldCell::toolbar(
    std::vector<std::shared_ptr<pf::UIBarButtonItem>> items) {
    auto bar = pf::UIView::make<pf::UIToolbar>(pf::Rect(0, 0, 300, 44));
    bar->setItems(std::move(items));
    return bar;
}

std::shared_ptr<pf::UIView> NFBTextFieldCell::toolBar(const std::string& titleKey, pf::Selector action) {
    // The flexible space takes up the free width and so pushes the button to the far end of the
    // bar. It needs no target or action, while the button sends its action to this cell.
    auto space = std::make_shared<pf::UIBarButtonItem>(pf::UIBarButtonSystemItem::flexibleSpace, nullptr,
                                                       std::nullopt);
    auto button = std::make_shared<pf::UIBarButtonItem>(DORavuZuzodadLocalizedString(titleKey),
                                                        pf::UIBarButtonItemStyle::done, shared_from_this(),
                                                        std::move(action));
    return toolbar({space, button});
}

std::shared_ptr<pf::UIView> NFBTextFieldCell::toolBarWithNextAction() {
    return toolBar("nfb.validation.toolBar.nextButton", PF_SELECTOR(NFBTextFieldCell, goToNextField));
}

std::shared_ptr<pf::UIView> NFBTextFieldCell::toolBarWithDoneAction() {
    return toolBar("nfb.validation.toolBar.doneButton",
                   PF_SELECTOR(NFBTextFieldCell, lastReturnKeyHasBeenPressed));
}

void NFBTextFieldCell::editingChanged(pf::UITextField& changed) {
    auto& r = objectRow();
    std::string text = changed.text();
    // The title is stored before the block runs, so a block that reads the row already finds the
    // new text.
    r.title = text;
    if (r.valueChangedBlock) {
        // The block receives a std::string inside the std::any, also when the text is empty, so it
        // must cast to exactly that type.
        r.valueChangedBlock(std::any(text));
    }
    someDataHasChanged();
}

void NFBTextFieldCell::goToNextField() {
    if (auto editable = editableParentViewController()) {
        editable->returnButtonHasBeenPressed(*this);
    }
}

void NFBTextFieldCell::lastReturnKeyHasBeenPressed() {
    if (auto editable = editableParentViewController()) {
        editable->returnKeyOnLastFieldHasBeenPressed();
    }
}

bool NFBTextFieldCell::textFieldShouldReturn(pf::UITextField&) {
    if (!currentAssociatedRow) {
        return true;
    }
    goToNextField();
    // Answering no keeps the platform from handling the press as well, since the controller has
    // already been told.
    return false;
}

bool NFBTextFieldCell::textFieldShouldChangeCharacters(pf::UITextField& changed, pf::Range,
                                                       const std::string& replacement) {
    if (objectRow().goToNextFieldAfterAutocomplete) {
        // The replacement is passed rather than the field's text, because the edit is not applied
        // yet and the field still holds its old content.
        nfb::triggerShouldReturnWhenASmartCompletionOrPasteIsInputByTheUser(changed, replacement);
    }
    return true;
}

bool NFBTextFieldCell::textFieldShouldBeginEditing(pf::UITextField&) {
    textFieldWillEdit();
    return true;
}

bool NFBTextFieldCell::textFieldShouldEndEditing(pf::UITextField& ending) {
    // Stores the text once more, which also catches text that reached the field without an
    // editing-changed event. The row's valueChangedBlock can therefore run again with an unchanged
    // value and must tolerate that.
    editingChanged(ending);
    return true;
}
