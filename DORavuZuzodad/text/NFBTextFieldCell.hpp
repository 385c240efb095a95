// The cell of the single-line text row and the base of the password, number, phone and date
// cells. It shows the row's value in an NFBTextField, writes every change back into the row
// (title, value-changed block, then the controller's changed flag and the validation message),
// and chains the fields of an editable form: on entering edit mode, when the row's mode manages
// the return key, a further editable row on screen turns the return key into Next, and the last
// field of a creation form that creates on return turns it into Done; keyboards without a
// return key get a toolbar with the same button instead. Return, Next and the toolbar buttons
// hand over to the editable controller. An autofill or paste into the field acts as a return
// press when the row asks for it.
//
// The cell answers the field's forwarded delegate calls through a small delegate object it owns
// (the field stays its own platform delegate). The `textField` outlet is required;
// `textFieldHeightConstraint` is optional. The cell's awakeFromNib connects the field's editing-changed event
// to editingChanged, after the field's own handlers, so the cell stores the text the field has finished with.
// The cell holds its row strongly and its controller weakly. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DORavuZuzodad/form/NFBEditableCell.hpp"
#include "DORavuZuzodad/text/NFBTextField.hpp"
#include "DORavuZuzodad/text/NFBTextFieldRow.hpp"
#include "platform/ui/controllers/UIBarButtonItem.hpp"
#include "platform/ui/core/NSLayoutConstraint.hpp"
#include "platform/ui/core/UITextFieldDelegate.hpp"

class NFBTextFieldCell : public NFBEditableCell {
public:
    NFBTextFieldCell(pf::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier);
    explicit NFBTextFieldCell(const pf::Rect& frame = pf::Rect(0, 0, 320, kDefaultHeight));
    ~NFBTextFieldCell() override;

    // The object the field forwards its delegate calls to; it answers for this cell.
    std::shared_ptr<pf::UITextFieldDelegate> fieldDelegate() const;

    // --- outlets ---
    std::shared_ptr<NFBTextField> textField;
    // Height of the field, active only for the rounded-rect border.
    std::shared_ptr<pf::NSLayoutConstraint> textFieldHeightConstraint;

    // The base's, then the cell becomes the field's delegate and the target of its
    // editing-changed event.
    void awakeFromNib() override;
    // The editable cell's setup, then the field from the row: text, traits, keyboard appearance,
    // placeholder, colour and font, content type, border and height, autofill chaining.
    void setup(const std::shared_ptr<NFBRow>& row,
               const std::shared_ptr<NFBStandardTableViewController>& controller, bool isEditing) override;
    // Entering: the field takes touches, the return key is managed when the mode asks for it,
    // and the field becomes first responder. Leaving: it resigns and takes no touches.
    void setEditMode(bool editing, bool animated) override;

    // Whether the editable controller has an editable row on screen after this one.
    virtual bool hasNextField();
    // Whether the field's current keyboard has a return key.
    virtual bool keyboardHasAReturnKey();
    // Next (with the Next toolbar when the keyboard lacks a return key) when a field follows;
    // Done (with the Done toolbar) on the last field of a form that creates on return; else
    // nothing changes.
    virtual void manageGoToNextField();
    // A new 300 × 44 toolbar: a flexible space, then the localised Next button (goToNextField).
    virtual std::shared_ptr<pf::UIView> toolBarWithNextAction();
    // The same with the localised Done button (lastReturnKeyHasBeenPressed).
    virtual std::shared_ptr<pf::UIView> toolBarWithDoneAction();
    // The field's text changed: it becomes the row's title and is reported.
    virtual void editingChanged(pf::UITextField& textField);
    // Asks the editable controller to move to the next editable row.
    virtual void goToNextField();
    // Asks the editable controller for its last-field action.
    virtual void lastReturnKeyHasBeenPressed();
    // Runs when the field is about to begin editing; nothing here.
    virtual void textFieldWillEdit() {}

    // --- what the cell answers as the field's forwarded delegate ---
    // With a row: goToNextField() and no; without one: yes.
    virtual bool textFieldShouldReturn(pf::UITextField& field);
    // textField(_:shouldChangeCharactersIn:replacementString:): may start the return that
    // follows an autofill or a paste; always yes.
    virtual bool textFieldShouldChangeCharacters(pf::UITextField& field, pf::Range range,
                                                 const std::string& replacement);
    // textFieldWillEdit(), then yes.
    virtual bool textFieldShouldBeginEditing(pf::UITextField& field);
    // editingChanged(field), then yes.
    virtual bool textFieldShouldEndEditing(pf::UITextField& field);

protected:
    // The `textField` outlet; a cell without one is a programming error.
    NFBTextField& field() const;
    // The current row as a text row; none or another kind is a programming error.
    NFBTextFieldRow& objectRow() const;
    // A 300 × 44 toolbar holding `items`.
    static std::shared_ptr<pf::UIView> toolbar(std::vector<std::shared_ptr<pf::UIBarButtonItem>> items);

private:
    // The delegate object the field forwards to: it hands the four questions the cell answers
    // to the cell (the cell's `textField` outlet takes the name of the platform's change
    // question, so the cell cannot be the delegate itself). Owned by the cell.
    class FieldDelegate;
    std::shared_ptr<FieldDelegate> m_fieldDelegate;

    std::shared_ptr<pf::UIView> toolBar(const std::string& titleKey, pf::Selector action);
};
