/*
 * Ties the caller's closure to the row; the closure constructor delegates to the default one, so
 * the cell's nib is registered either way.
 */
#include "DORavuZuzodad/rows/NFBEmmbededControllerRow.hpp"

#include "DORavuZuzodad/rows/NFBEmmbededControllerCell.hpp"

NFBEmmbededControllerRow::NFBEmmbededControllerRow() {
    NFBEmmbededControllerCell::registerNib();
}

NFBEmmbededControllerRow::NFBEmmbededControllerRow(ControllerClosure closure) : NFBEmmbededControllerRow() {
    emmbededControllerClosure = std::move(closure);
}

std::string NFBEmmbededControllerRow::nkfIdentifier() const {
    return kNFBEmmbededControllerCellIdentifier;
}
