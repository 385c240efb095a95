// The table cell that draws one displayed message as a chat bubble: the sender's avatar, the
// bubble image with its overlay, the content inside the bubble (text, typing animation,
// image, animated GIF or web page), the privacy badge on the bubble's bottom trailing corner
// and, for a message in error, the failed marker beside the bubble.
//
// The cell comes from the framework's nib "NKStandardBubbleCell" (or a host nib of a subclass
// for custom content) and is configured for one message by setup(), which copies the margins,
// images, colours and sizes of the bubble style chosen by the layout context onto its
// constraints and views every time, so nothing of an earlier message survives. Taps go to the
// delegate, held weakly. Every view and constraint is an outlet that may be missing; an
// operation on a missing one is skipped, except those the text presentation needs. The cell
// owns its views; `contentWithoutAvatar` is weak. Main thread.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/bubbles/OVBubbleLayoutContext.hpp"
#include "Merrow/bubbles/OVChatCellDelegate.hpp"
#include "Merrow/bubbles/OVTintedButton.hpp"
#include "Merrow/bubbles/OVVectorAnimationView.hpp"
#include "Merrow/bubbles/OVWebView.hpp"
#include "Merrow/content/OVImage.hpp"
#include "Merrow/content/OVMessageContent.hpp"
#include "Merrow/photo/OVAnimatedImageView.hpp"
#include "platform/gfx/UIFont.hpp"
#include "platform/ui/controls/UIButton.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/core/NSLayoutConstraint.hpp"
#include "platform/ui/core/UIStackView.hpp"
#include "platform/ui/core/UITextView.hpp"
#include "platform/ui/lists/UITableViewCell.hpp"

namespace ov {

// The height of an image bubble before its picture is known.
inline constexpr pf::CGFloat defaultImageHeight = 175;

// True when the picture is higher than wide.
bool isPortrait(const pf::UIImage& image);

// Replaces every arranged view of `stack` by `views`: the current ones leave the arrangement
// and the view tree and are hidden; each non-null view of `views`, in order, is shown and
// arranged.
void addOrderedViews(pf::UIStackView& stack, std::initializer_list<std::shared_ptr<pf::UIView>> views);

}  // namespace ov

class OVStandardBubbleCell : public pf::UITableViewCell {
public:
    static constexpr const char* kNibName = "NKStandardBubbleCell";
    // What a secured text shows, whatever its length.
    static constexpr const char* kSecuredText = "\u2219\u2219\u2219\u2219\u2219\u2219\u2219\u2219";
    // The text measured for the height of the typing bubble: twelve spaces.
    static constexpr const char* kTypingText = "            ";
    static constexpr const char* kPlaceholderImageName = "default_imagePlaceholder";
    static constexpr const char* kPrivacyImageName = "privacy-small";

    OVStandardBubbleCell(pf::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier);
    // The form a nib uses.
    explicit OVStandardBubbleCell(const pf::Rect& frame = pf::Rect(0, 0, 320, 60));
    ~OVStandardBubbleCell() override;

    // --- outlets ---
    std::shared_ptr<pf::NSLayoutConstraint> leftTextMarginConstraint;
    std::shared_ptr<pf::NSLayoutConstraint> bottomTextMarginConstraint;
    std::shared_ptr<pf::NSLayoutConstraint> rightTextMarginConstraint;
    std::shared_ptr<pf::NSLayoutConstraint> topTextMarginConstraint;
    // Holds the text view and the typing animation view.
    std::shared_ptr<pf::UIView> contentTextContainer;
    // Active only while the cell shows the typing animation.
    std::shared_ptr<pf::NSLayoutConstraint> typingWidthConstraint;
    std::shared_ptr<pf::NSLayoutConstraint> typingHeightConstraint;
    // Nothing reads or changes it.
    bool isFirstLoad = true;
    // Everything but the avatar; the bubble list fades it in for a new message.
    std::weak_ptr<pf::UIStackView> contentWithoutAvatar;
    std::shared_ptr<OVVectorAnimationView> typingContentView;
    std::shared_ptr<pf::NSLayoutConstraint> avatarWidthConstraint;
    std::shared_ptr<pf::NSLayoutConstraint> avatarHeightConstraint;
    std::shared_ptr<pf::NSLayoutConstraint> avatarOffsetConstraint;
    std::shared_ptr<pf::NSLayoutConstraint> bubbleLeftConstraint;
    std::shared_ptr<pf::NSLayoutConstraint> bubbleRightConstraint;
    std::shared_ptr<pf::UIStackView> avatarStackView;
    // The stack inside the bubble: exactly one content view at a time.
    std::shared_ptr<pf::UIStackView> messageContentStackView;
    // The row: bubble, failed marker and space view, in the order of the bubble's side.
    std::shared_ptr<pf::UIStackView> messageStackView;
    std::shared_ptr<pf::NSLayoutConstraint> minSpaceWidth;
    std::shared_ptr<pf::UIView> spaceView;
    std::shared_ptr<pf::UIImageView> bubbleImageView;
    std::shared_ptr<pf::UITextView> contentTextView;
    std::shared_ptr<pf::UIButton> failedButton;
    std::shared_ptr<OVAnimatedImageView> avatarImageView;
    std::shared_ptr<pf::UIView> messageContainerView;
    std::shared_ptr<OVAnimatedImageView> contentImageView;
    // Made on the first web content and kept for the cell's life.
    std::shared_ptr<OVWebView> contentWebView;
    std::shared_ptr<pf::UIView> gprdPlaceholder;
    std::shared_ptr<OVTintedButton> gprdButton;
    std::shared_ptr<pf::UIImageView> bubbleOverlayImageView;
    std::shared_ptr<pf::NSLayoutConstraint> imageWidthConstraint;
    std::shared_ptr<pf::NSLayoutConstraint> cellLayoutBottomConstraint;
    std::shared_ptr<pf::NSLayoutConstraint> cellLayoutRightConstraint;
    std::shared_ptr<pf::NSLayoutConstraint> cellLayoutTopConstraint;
    std::shared_ptr<pf::NSLayoutConstraint> cellLayoutLeftConstraint;

    // --- state ---
    std::weak_ptr<OVChatCellDelegate> delegate;
    std::string messageId;
    std::optional<OVMessageContent> content;
    std::optional<std::string> gprd;

    // A new cell from the framework's own nib "NKStandardBubbleCell" (never a host's). A
    // missing nib or one whose first view is no bubble cell is a programming error.
    static std::shared_ptr<OVStandardBubbleCell> cellFromXib();

    // Configures the whole cell for one message: stores the delegate, id, content and note;
    // runs customSetup for custom content; then the margins, the bubble images, the row (with
    // the failed marker for error content), the avatar, the content and the privacy badge.
    virtual void setup(const std::string& messageId, const OVBubbleLayoutContext& layoutContext,
                       const OVMessageContent& content, const std::optional<OVImage>& avatar,
                       const std::optional<std::string>& gprd, bool isStrong,
                       const std::shared_ptr<OVChatCellDelegate>& delegate);
    // The cell's four margins from the style's cell layout border inset.
    virtual void setLayoutEdge(const OVBubbleLayoutContext& layoutContext, bool isStrong);
    // Draws custom content; a host cell overrides it ("To be subclassed" here).
    virtual void customSetup(const std::string& messageId, const OVBubbleLayoutContext& layoutContext,
                             const pf::Object& userInfo, const std::optional<OVImage>& avatar);
    // Shows the privacy badge when the note is present and the content is neither waiting nor
    // an error, pinned on the bubble image's bottom trailing corner. Half of a shown badge
    // hangs below the bubble: the cell's bottom margin grows to hold it, so that the row
    // holds all it draws (no neighbour and no input below the list covers the badge).
    virtual void setGprd(const std::optional<std::string>& gprd, const OVMessageContent& content);
    // The bubble's side insets, its image and overlay (none for a strong message), its tint
    // (light grey behind a picture) and the free space kept beside it.
    virtual void setBubbleImage(const OVMessageContent& content, const OVBubbleLayoutContext& layoutContext,
                                bool isStrong);
    // Orders the row by the bubble's side, with the failed marker right after the bubble when
    // needed and out of the view tree otherwise.
    virtual void layoutMessageCell(const OVBubbleLayoutContext& layoutContext, bool needFailedButton);
    // The failed marker's action: tells the delegate with the cell's message id.
    virtual void failedButtonPressed(pf::NSObject& sender);

    // The bubble font: the theme's strong font for a strong message, else its regular font,
    // at sizeForFont(isStrong).
    pf::UIFont font(bool isStrong) const;
    // The large-title size for a strong message (22 before system 11), else the body size.
    pf::CGFloat sizeForFont(bool isStrong) const;
    // The privacy badge's action: tells the delegate the note and the tapped view.
    void privacyButtonPressed(pf::NSObject& sender);

    // --- content presenters ---
    void setupText(const std::string& text, const OVBubbleLayoutContext& layoutContext, bool isStrong,
                   bool waitingIndicator);
    void setupImage(const OVImage& image, const OVBubbleLayoutContext& layoutContext);
    void setupGIF(const pf::Url& url, const OVBubbleLayoutContext& layoutContext);
    void setupWebContent(const pf::Url& url, const OVBubbleLayoutContext& layoutContext);
    void createWebViewIfNecessary();
    void setupError(const std::string& message, const OVBubbleLayoutContext& layoutContext);

    void awakeFromNib() override;
    void prepareForReuse() override;
    // A touch anywhere on the shown privacy badge reaches it, also on the part that hangs out
    // of the bubble and of the stacks that hold the bubble; every other touch goes as usual.
    std::shared_ptr<pf::UIView> hitTest(pf::Point point) override;

private:
    void setContent(const OVMessageContent& content, const OVBubbleLayoutContext& layoutContext,
                    bool isStrong);
    void setAvatar(const std::optional<OVImage>& avatar, const OVBubbleLayoutContext& layoutContext);
    // The content image view as the only content, masked by the style's bubble image.
    void showMaskedImageView(const OVBubbleLayoutContext& layoutContext);

    // The badge's centre pins, made once.
    std::shared_ptr<pf::NSLayoutConstraint> m_gprdCenterX;
    std::shared_ptr<pf::NSLayoutConstraint> m_gprdCenterY;
    // The bottom margin the style gives the cell (the nib's until a style is applied), before
    // a shown badge enlarges it.
    std::optional<pf::CGFloat> m_styleBottomMargin;
};
