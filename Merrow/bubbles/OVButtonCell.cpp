/*
 * Shows the end-of-bot message as a row with a button and passes that button's signals on.
 * awakeFromNib comes first: it checks the outlets, starts watching the highlight and applies the
 * theme's colours. setup then fills the row for a message and keeps the id that buttonPressed
 * later hands to the delegate, while highlight changes go through setHighlight, which fades the
 * container.
 */
#include "Merrow/bubbles/OVButtonCell.hpp"

#include "Merrow/theme/OVAppearanceManager.hpp"
#include "platform/runtime/Error.hpp"

namespace {

// Gives a theme that is not null or ends in pf::fatal, so callers use the result without a check
// of their own.
std::shared_ptr<OVAppearance> buttonCellInstalledAppearance() {
    auto appearance = OVAppearanceManager::shared()->appearance;
    if (!appearance) {
        pf::fatal("OVButtonCell: no chat theme is installed");
    }
    return appearance;
}

}  // namespace

OVButtonCell::OVButtonCell(pf::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
    : OVStandardBubbleCell(style, std::move(reuseIdentifier)) {}

OVButtonCell::OVButtonCell(const pf::Rect& frame) : OVStandardBubbleCell(frame) {}

OVButtonCell::~OVButtonCell() {
    for (auto& observer : observers) {
        observer.invalidate();
    }
}

void OVButtonCell::awakeFromNib() {
    OVStandardBubbleCell::awakeFromNib();
    if (!customButton || !customText || !backgroundImageView || !container) {
        pf::fatal("OVButtonCell: the nib connects no button, text, background or container");
    }
    // A strong capture would let the cell's own observation keep it alive, so the destructor that
    // ends it would not run. shared_from_this also needs a cell already owned by a shared_ptr, so
    // this cannot move into the constructor.
    std::weak_ptr<OVButtonCell> weakSelf = std::static_pointer_cast<OVButtonCell>(shared_from_this());
    observers.push_back(customButton->highlightedObservable().observe([weakSelf](bool, bool) {
        if (auto self = weakSelf.lock()) {
            self->setHighlight(self->customButton->isHighlighted());
        }
    }));
    const auto appearance = buttonCellInstalledAppearance();
    backgroundImageView->setTintColor(appearance->endBotButtonColor);
    customText->setTextColor(appearance->endBotButtonTextColor);
}

void OVButtonCell::setup(const std::string& messageId, const OVBubbleLayoutContext&,
                         const OVMessageContent& content, const std::optional<OVImage>&,
                         const std::optional<std::string>& gprd, bool,
                         const std::shared_ptr<OVChatCellDelegate>& delegate) {
    this->delegate = delegate;
    this->messageId = messageId;
    this->content = content;
    this->gprd = gprd;
    if (!customText) {
        pf::fatal("OVButtonCell: the nib connects no text");
    }
    customText->setFont(buttonCellInstalledAppearance()->strongFont(17));
    customText->setBackgroundColor(pf::UIColor::clear());
    const auto* endBot = content.as<OVMessageContent::EndBot>();
    if (!endBot) {
        pf::fatal("not expected case for button cell");
    }
    customText->setText(endBot->text);
}

void OVButtonCell::setHighlight(bool highlighted) {
    // The closure takes the container itself rather than `this`, so it does not depend on the cell
    // outliving the animation.
    auto view = container;
    pf::UIView::animate(kHighlightDuration, [view, highlighted] {
        if (view) {
            view->setAlpha(highlighted ? kHighlightedAlpha : 1.0);
        }
    });
}

void OVButtonCell::buttonPressed(pf::NSObject&) {
    if (auto receiver = delegate.lock()) {
        receiver->chatButtonPressed(messageId);
    }
}
