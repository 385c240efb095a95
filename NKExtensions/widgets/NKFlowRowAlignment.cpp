#include "NKExtensions/widgets/NKFlowRowAlignment.hpp"

#include <algorithm>
#include <utility>

namespace nk {

void alignFlowRows(const std::vector<NKFlowRowElement>& elements, pf::CGFloat leftInset,
                   pf::CGFloat interItemSpacing, bool isCentered,
                   std::optional<pf::CGFloat> collectionViewWidth) {
    // Pass 1: pack every line from the left inset, recording where each starts and ends.
    std::vector<std::pair<pf::CGFloat, pf::CGFloat>> lines;
    pf::CGFloat cursor = leftInset;
    pf::CGFloat bottom = -1.0;
    for (const auto& element : elements) {
        if (element.isSectionHeader) {
            continue;
        }
        auto& frame = *element.frame;
        // The first element opens a line even when its top lies above -1 (negative insets).
        if (frame.origin.y >= bottom || lines.empty()) {
            cursor = leftInset;
            lines.emplace_back(cursor, 0.0);
        }
        frame.origin.x = cursor;
        cursor += frame.size.width + interItemSpacing;
        bottom = std::max(frame.maxY(), bottom);
        lines.back().second = cursor - interItemSpacing;
    }
    if (!isCentered || !collectionViewWidth) {
        return;
    }
    // Pass 2: move each packed line to the middle, the left inset standing on both sides.
    cursor = leftInset;
    bottom = -1.0;
    std::size_t line = 0;
    bool opened = false;
    for (const auto& element : elements) {
        if (element.isSectionHeader) {
            continue;
        }
        auto& frame = *element.frame;
        if ((frame.origin.y >= bottom || !opened) && line < lines.size()) {
            opened = true;
            const pf::CGFloat lineWidth = lines[line].second - lines[line].first;
            cursor = leftInset + ((*collectionViewWidth - leftInset - lineWidth) - leftInset) / 2.0;
            ++line;
        }
        frame.origin.x = cursor;
        cursor += frame.size.width + interItemSpacing;
        bottom = std::max(frame.maxY(), bottom);
    }
}

}  // namespace nk
