// Helpers of the bubble list's tests: hand the list its messages as the conversation screen
// does and lay its table out; find the bubble cell the table shows at a row.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "Merrow/bubbles/OVBubbleViewController.hpp"
#include "Merrow/bubbles/OVStandardBubbleCell.hpp"

namespace bubbles_test {

inline void showMessages(OVBubbleViewController& list, std::vector<std::shared_ptr<OVMessage>> messages,
                         OVCellAnimation animation) {
    list.chatContent = std::move(messages);
    list.updateUI(animation);
    list.tableView->layoutIfNeeded();
}

// The bubble cell on screen at the row; none when the row shows no bubble cell.
inline std::shared_ptr<OVStandardBubbleCell> bubbleCellAt(const OVBubbleViewController& list, long row,
                                                          long section) {
    return std::dynamic_pointer_cast<OVStandardBubbleCell>(
        list.tableView->cellForRow(pf::IndexPath::forItem(row, section)));
}

}  // namespace bubbles_test
