/*
 * Takes the default separator colour from a throwaway table view, so it matches the platform's
 * own.
 */
#include "DORavuZuzodad/form/NFBTableViewTheme.hpp"

#include "platform/ui/lists/UITableView.hpp"

NFBTableViewTheme::NFBTableViewTheme()
    : backgroundColor(pf::UIColor::systemGroupedBackground()),
      separatorColor(pf::UIView::make<pf::UITableView>()->separatorColor) {}
