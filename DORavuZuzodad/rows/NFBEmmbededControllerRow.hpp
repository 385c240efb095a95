// A form row that shows a whole view controller of the host inside one table row. The row
// keeps only a closure that makes the controller: its cell (NFBEmmbededControllerCell, nib
// "NFBEmmbededControllerCell") calls it at every set-up and embeds what it returns as a child
// of the form table controller. `fixedHeight` fixes the height of the cell's container;
// without it the child's own content decides. Making a row registers the library's cell nib
// when the bundle has none of that name yet. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "DORavuZuzodad/form/NFBRow.hpp"
#include "platform/ui/controllers/UIViewController.hpp"

inline constexpr const char* kNFBEmmbededControllerCellIdentifier = "NFBEmmbededControllerCell";

class NFBEmmbededControllerRow : public NFBRow {
public:
    using ControllerClosure = std::function<std::shared_ptr<pf::UIViewController>()>;

    // No closure, no fixed height, then the base row's defaults.
    NFBEmmbededControllerRow();
    explicit NFBEmmbededControllerRow(ControllerClosure emmbededControllerClosure);

    // Makes the controller to embed; called at every set-up of the row's cell.
    ControllerClosure emmbededControllerClosure;
    // The height of the cell's container, in points.
    std::optional<pf::CGFloat> fixedHeight;

    // "NFBEmmbededControllerCell".
    std::string nkfIdentifier() const override;
};
