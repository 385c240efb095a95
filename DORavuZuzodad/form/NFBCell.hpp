// The base of every form cell: draws what all rows share (title and subtitle in the row
// theme's text attributes with the controller's searched text highlighted, the row's image
// shaped by its image attribute, the accessory, the selection style, the validation message, a
// minimum height and the separator inset) and reports the user's edits to its controller.
//
// Cells are made from nibs; a nib connects only the outlets its layout has and every use of a
// missing outlet is skipped. The cell is filled only by setup(), which the table controller
// calls for each row it shows; a reused cell keeps what a setup does not touch. The cell holds
// its row strongly and its controller weakly (the controller owns the table, which owns the
// cell). Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controls/UIButton.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/NSLayoutConstraint.hpp"
#include "platform/ui/lists/UITableViewCell.hpp"

class NFBRow;
class NFBStandardTableViewController;
class NFBEditableTableViewController;

class NFBCell : public pf::UITableViewCell {
public:
    // The grey of a custom accessory image without an action.
    static pf::UIColor accessoryImageTint() { return {199 / 255.0, 199 / 255.0, 204 / 255.0, 1}; }

    NFBCell(pf::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier);
    // The form a nib uses.
    explicit NFBCell(const pf::Rect& frame = pf::Rect(0, 0, 320, kDefaultHeight));
    ~NFBCell() override;

    // --- outlets ---
    std::shared_ptr<pf::UILabel> nkTitleLabel;
    std::shared_ptr<pf::UILabel> nkSubTitleLabel;
    std::shared_ptr<pf::UIImageView> nkImageView;
    std::shared_ptr<pf::UILabel> errorLabel;
    // Leading margin of the content; its constant becomes the row theme's left margin.
    std::shared_ptr<pf::NSLayoutConstraint> leftContentConstraint;
    // Trailing margin; its constant becomes the row theme's right margin.
    std::shared_ptr<pf::NSLayoutConstraint> rightContentConstraint;
    std::weak_ptr<pf::NSLayoutConstraint> imageConstraintWidth;
    std::weak_ptr<pf::NSLayoutConstraint> imageConstraintHeight;

    // The controller that last set the cell up.
    std::weak_ptr<NFBStandardTableViewController> parentController;
    // The row the cell was last set up with.
    std::shared_ptr<NFBRow> currentAssociatedRow;

    // parentController when it is an editable form controller, else none.
    virtual std::shared_ptr<NFBEditableTableViewController> editableParentViewController() const;

    // Target of the custom accessory button: runs the action of the current row's custom
    // disclosure, read at the moment of the tap.
    virtual void cellDisclosureButtonPressed(pf::UIButton& sender);
    // Sets accessoryType and accessoryView from the row's disclosure (see the .cpp).
    virtual void setupCellAccessoryType(NFBRow& row, NFBStandardTableViewController& controller);
    // The selection style the row deserves under that controller.
    using pf::UITableViewCell::selectionStyle;
    virtual pf::UITableViewCellSelectionStyle selectionStyle(NFBRow& row,
                                                             NFBStandardTableViewController& controller);
    // Draw a title or subtitle with the current row's theme; setTitle also writes the row's
    // title. Calling them before any setup is a programming error.
    virtual void setTitle(std::optional<std::string> title);
    virtual void setSubtitle(std::optional<std::string> subtitle);
    // Fills the cell from the row. The base ignores `isEditing`; editable cells use it.
    virtual void setup(const std::shared_ptr<NFBRow>& row,
                       const std::shared_ptr<NFBStandardTableViewController>& controller, bool isEditing);
    // Runs all the row's rules, then shows the result.
    virtual void checkValidationState(bool animated);
    // Re-runs the rules only while the row holds a message, then shows the result.
    virtual void updateValidationState(bool animated);
    // Shows the row's message in the error label; animated, a changed message makes the table
    // measure the row again.
    virtual void showErrorMessageIfNecessary(bool animated);
    // The user changed the row's value: the editable controller's data is marked as changed,
    // then the row is re-validated (animated).
    virtual void someDataHasChanged();

    // The minimum-height constraint this cell installed (for tests).
    const std::shared_ptr<pf::NSLayoutConstraint>& minimumHeightConstraint() const {
        return m_heightConstraint;
    }

private:
    std::shared_ptr<pf::NSLayoutConstraint> m_heightConstraint;
};
