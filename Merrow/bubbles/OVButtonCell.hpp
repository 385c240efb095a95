// The row of an end-of-bot message: the message text on a background tinted with the theme's
// end-button colours, a button over it that dims the row while pressed and reports a tap to
// the cell delegate with the message's id. It replaces the bubble cell's set-up by its own:
// no bubble, avatar, row order or privacy badge.
//
// Comes from the framework's nib "ButtonCell", which connects the four outlets and the
// button's action. The highlight observation holds the cell weakly and ends with it. Main
// thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/bubbles/OVStandardBubbleCell.hpp"
#include "platform/runtime/ObservationToken.hpp"
#include "platform/ui/controls/UILabel.hpp"

class OVButtonCell : public OVStandardBubbleCell {
public:
    static constexpr const char* kNibName = "ButtonCell";
    // The alpha of the row while the button is held, and the fade's length.
    static constexpr pf::CGFloat kHighlightedAlpha = 0.3;
    static constexpr double kHighlightDuration = 0.2;

    OVButtonCell(pf::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier);
    explicit OVButtonCell(const pf::Rect& frame = pf::Rect(0, 0, 320, 60));
    // Ends the highlight observation before the cell goes.
    ~OVButtonCell() override;

    // --- outlets ---
    std::shared_ptr<pf::UIButton> customButton;
    std::shared_ptr<pf::UILabel> customText;
    std::shared_ptr<pf::UIImageView> backgroundImageView;
    // Dimmed while the button is highlighted.
    std::shared_ptr<pf::UIView> container;
    // Keeps the observation of the button's highlight for the cell's life.
    std::vector<pf::ObservationToken> observers;

    // Stores the delegate, id, content and note, and shows the end-of-bot text in the theme's
    // strong font of 17 points; the layout context, avatar and emphasis are not used. Any
    // content other than end of bot is a programming error.
    void setup(const std::string& messageId, const OVBubbleLayoutContext& layoutContext,
               const OVMessageContent& content, const std::optional<OVImage>& avatar,
               const std::optional<std::string>& gprd, bool isStrong,
               const std::shared_ptr<OVChatCellDelegate>& delegate) override;
    // Fades `container` to 0.3 when highlighted, back to 1 otherwise, over 0.2 s.
    virtual void setHighlight(bool highlighted);
    // The button's action: tells a living delegate with the cell's message id.
    virtual void buttonPressed(pf::NSObject& sender);

    void awakeFromNib() override;
};
