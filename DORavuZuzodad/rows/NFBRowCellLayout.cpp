#include "DORavuZuzodad/rows/NFBRowCellLayout.hpp"

#include "DORavuZuzodad/form/NFBNibBuilding.hpp"

namespace nfb {

NFBRowCellParts layOutRowCell(NFBCell& cell, const std::vector<std::shared_ptr<pf::UIView>>& trailing) {
    const auto standard = makeStandardLine(cell);
    if (!trailing.empty()) {
        // A plain view has no size of its own, so the stack gives it the spare width.
        standard.line->addArrangedSubview(pf::UIView::make());
        for (const auto& view : trailing) {
            standard.line->addArrangedSubview(view);
        }
    }
    pinInsideContent(cell, standard.line, 4);
    return {standard.line, standard.texts};
}

}  // namespace nfb
