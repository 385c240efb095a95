// The cell of NFBEmmbededControllerRow. Each set-up removes the child it showed before, asks
// the row's closure for a controller, makes it a child of the form table controller with its
// view pinned to the container `controllerPlaceholder`, and activates the container's height
// constraint with the row's fixed height (deactivates it without one, so that the child's
// content decides). Reuse removes the child. The cell does not clip its content and shows no
// selection highlight of its own.
//
// The cell holds its two outlets strongly and the child weakly: the form table controller,
// the child's parent, owns it. A row of another class, and a controller to embed in a nib
// without container, are programming errors; a missing height constraint only skips the
// height. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "DORavuZuzodad/form/NFBCell.hpp"
#include "platform/ui/controllers/UIViewController.hpp"

class NFBEmmbededControllerCell : public NFBCell {
public:
    NFBEmmbededControllerCell(pf::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier);
    // The form a nib uses.
    explicit NFBEmmbededControllerCell(const pf::Rect& frame = pf::Rect(0, 0, 320, kDefaultHeight));
    ~NFBEmmbededControllerCell() override;

    // Registers the library's nib "NFBEmmbededControllerCell" unless the library's bundle
    // already holds one (once per service context).
    static void registerNib();

    // --- outlets ---
    // The container's height constraint.
    std::shared_ptr<pf::NSLayoutConstraint> heightConstraint;
    // The container that receives the child's view.
    std::shared_ptr<pf::UIView> controllerPlaceholder;

    // The child shown now.
    std::weak_ptr<pf::UIViewController> currentController;

    void awakeFromNib() override;
    void prepareForReuse() override;
    void setup(const std::shared_ptr<NFBRow>& row,
               const std::shared_ptr<NFBStandardTableViewController>& controller, bool isEditing) override;
    // Takes the current child's view out of the container and the child out of its parent.
    virtual void removePreviousController();
};
