// What a bubble cell reports to the list that shows it: a tap on the failed marker, on the
// privacy badge or on the end-of-bot button. Cells hold their delegate weakly. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/core/UIView.hpp"

class OVChatCellDelegate {
public:
    virtual ~OVChatCellDelegate() = default;

    // The failed marker beside the bubble of that message was tapped.
    virtual void failedIconPressed(const std::string& messageId) = 0;
    // The privacy badge was tapped: the note's text and the tapped view, to anchor a popover.
    virtual void gprdPressed(const std::string& text, const std::shared_ptr<pf::UIView>& from) = 0;
    // Declared for cells that report link taps; the bubble cells send none.
    virtual void chatCellTextViewWillInteractWithURL() = 0;
    // The end-of-bot button of that message was tapped.
    virtual void chatButtonPressed(const std::string& messageId) = 0;
};
