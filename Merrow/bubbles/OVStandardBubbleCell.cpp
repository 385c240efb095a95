/*
 * Fills a reusable bubble cell from a message's content and a layout context. setup drives the
 * work in a fixed order: margins, bubble picture, order of the row's parts, avatar, content and
 * last the privacy badge, which builds on the bottom margin recorded by the first step. Geometry,
 * colours and bubble images come from the context's style, fonts and the typing animation from the
 * installed theme, views and constraints from the nib. Since a cell passes from message to
 * message, the steps also have to take back what an earlier message left behind.
 */
#include "Merrow/bubbles/OVStandardBubbleCell.hpp"

#include <algorithm>

#include "Merrow/bubbles/OVBubbleResources.hpp"
#include "Merrow/theme/MerrowBundle.hpp"
#include "Merrow/theme/OVAppearanceManager.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "NKExtensions/ui/UIViewHelpers.hpp"
#include "platform/gfx/TextMetrics.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/lists/UINib.hpp"

namespace ov {

// The comparison is strict, so a square image does not count as portrait.
bool isPortrait(const pf::UIImage& image) {
    return image.size().height > image.size().width;
}

// Empties the stack and refills it in the given order, skipping null entries. With A and B
// arranged and {B, C} passed, A ends hidden and outside the tree, while B and C are visible in
// that order. A view left out survives only if something besides the stack owns it.
void addOrderedViews(pf::UIStackView& stack, std::initializer_list<std::shared_ptr<pf::UIView>> views) {
    // A copy: removing a view changes the arrangement. Its storage is kept for the next call
    // (a call made meanwhile uses storage of its own).
    thread_local std::vector<std::shared_ptr<pf::UIView>> spareArrangement;
    auto current = std::move(spareArrangement);
    current.assign(stack.arrangedSubviews().begin(), stack.arrangedSubviews().end());
    for (const auto& view : current) {
        stack.removeArrangedSubview(view);
        // Leaving the arrangement does not by itself take a view out of the stack's subviews, so
        // it is also removed from its superview.
        view->removeFromSuperview();
        view->setHidden(true);
    }
    // Clearing drops the references but keeps the capacity, so the spare storage keeps no view
    // alive between calls.
    current.clear();
    spareArrangement = std::move(current);
    for (const auto& view : views) {
        if (view) {
            view->setHidden(false);
            stack.addArrangedSubview(view);
        }
    }
}

}  // namespace ov

namespace {

// Used for what the layout context's style does not carry: the fonts and the typing animation.
std::shared_ptr<OVAppearance> standardBubbleCellInstalledAppearance() {
    auto appearance = OVAppearanceManager::shared()->appearance;
    if (!appearance) {
        pf::fatal("OVStandardBubbleCell: no chat theme is installed");
    }
    return appearance;
}

// The style of the bubble with its geometry; a style without one is a fault of the theme.
std::shared_ptr<OVBubbleCellLayoutOption> layoutOption(const OVBubbleAppearanceOption& style) {
    if (!style.cellLayoutOption) {
        pf::fatal("OVStandardBubbleCell: the bubble style has no cell layout option");
    }
    return style.cellLayoutOption;
}

// An outlet the nib leaves unconnected is skipped, so callers need not test each constraint.
void setConstant(const std::shared_ptr<pf::NSLayoutConstraint>& constraint, pf::CGFloat value) {
    if (constraint) {
        constraint->setConstant(value);
    }
}

// Whether a touch at `point` (in `top`'s coordinates) can reach `view` as far as the views
// between the two go: `view` lies inside `top` and none of them is hidden, faded out, closed to
// touches or clipping the point away. Their bounds alone do not stop the touch.
bool touchesReach(const pf::UIView& view, const pf::UIView& top, pf::Point point) {
    if (!view.isDescendant(&top)) {
        return false;
    }
    // The descendant test above ensures that the climb from a view below `top` meets `top` before
    // the superviews run out. `view` itself is not examined here; its own hitTest decides about
    // it.
    for (auto between = view.superview(); between.get() != &top; between = between->superview()) {
        if (between->isHidden() || !between->isUserInteractionEnabled() || between->alpha() < 0.01) {
            return false;
        }
        // The point is converted into each clipping view's own coordinates, because pointInside
        // expects them.
        if (between->clipsToBounds() && !between->pointInside(between->convertFrom(point, &top))) {
            return false;
        }
    }
    return true;
}

std::optional<pf::UIImage> placeholderImage() {
    return ov::MerrowImage(OVStandardBubbleCell::kPlaceholderImageName);
}

}  // namespace

OVStandardBubbleCell::OVStandardBubbleCell(pf::UITableViewCellStyle style,
                                           std::optional<std::string> reuseIdentifier)
    : pf::UITableViewCell(style, std::move(reuseIdentifier)) {}

OVStandardBubbleCell::OVStandardBubbleCell(const pf::Rect& frame) : pf::UITableViewCell(frame) {}

OVStandardBubbleCell::~OVStandardBubbleCell() = default;

std::shared_ptr<OVStandardBubbleCell> OVStandardBubbleCell::cellFromXib() {
    ov::registerBubbleResources();
    // Only the framework's own nib is considered here, so a host nib of the same name does not
    // replace it.
    auto nib = pf::UINib::named(kNibName, ov::MerrowBundle(), pf::LookupPolicy::libraryOnly);
    if (!nib) {
        pf::fatal("OVStandardBubbleCell: the framework has no nib \"" + std::string(kNibName) + "\"");
    }
    auto views = nib->instantiate();
    // Only the first top-level object is looked at, so the bubble cell has to come first in the
    // nib.
    auto cell = views.empty() ? nullptr : std::dynamic_pointer_cast<OVStandardBubbleCell>(views.front());
    if (!cell) {
        pf::fatal("OVStandardBubbleCell: the nib \"" + std::string(kNibName) + "\" holds no bubble cell");
    }
    return cell;
}

void OVStandardBubbleCell::setup(const std::string& messageId, const OVBubbleLayoutContext& layoutContext,
                                 const OVMessageContent& content, const std::optional<OVImage>& avatar,
                                 const std::optional<std::string>& gprd, bool isStrong,
                                 const std::shared_ptr<OVChatCellDelegate>& delegate) {
    // Stored before the content is set, because setupImage locks the delegate to find the
    // controller for the picture.
    this->delegate = delegate;
    this->messageId = messageId;
    this->content = content;
    this->gprd = gprd;

    bool needFailedButton = false;
    if (const auto* custom = content.as<OVMessageContent::Custom>()) {
        // Custom content is filled before the common layout steps run. The base customSetup stops
        // the program, so a cell that receives custom content must override it.
        customSetup(messageId, layoutContext, custom->userInfo, avatar);
    } else if (content.kind() == OVMessageContent::Kind::error) {
        needFailedButton = true;
    }
    // Must precede setGprd: it records the style's bottom margin, which setGprd compares with the
    // badge's height. In the reverse order the badge would be measured against an earlier
    // message's margin.
    setLayoutEdge(layoutContext, isStrong);
    setBubbleImage(content, layoutContext, isStrong);
    layoutMessageCell(layoutContext, needFailedButton);
    setAvatar(avatar, layoutContext);
    setContent(content, layoutContext, isStrong);
    setGprd(gprd, content);
}

void OVStandardBubbleCell::setLayoutEdge(const OVBubbleLayoutContext& layoutContext, bool) {
    const auto inset = layoutOption(*layoutContext.appearance())->cellLayoutBorderInset;
    setConstant(cellLayoutTopConstraint, inset.top);
    // Kept apart from the constraint, since setGprd may raise the constraint's constant for a
    // badge and still needs the style's own value for the next comparison.
    m_styleBottomMargin = inset.bottom;
    setConstant(cellLayoutBottomConstraint, inset.bottom);
    setConstant(cellLayoutLeftConstraint, inset.left);
    setConstant(cellLayoutRightConstraint, inset.right);
}

void OVStandardBubbleCell::customSetup(const std::string&, const OVBubbleLayoutContext&, const pf::Object&,
                                       const std::optional<OVImage>&) {
    pf::fatal("To be subclassed");
}

void OVStandardBubbleCell::setBubbleImage(const OVMessageContent& content,
                                          const OVBubbleLayoutContext& layoutContext, bool isStrong) {
    const auto style = layoutContext.appearance();
    const auto option = layoutOption(*style);
    setConstant(bubbleLeftConstraint, option->bubbleImageBorderInset.left);
    setConstant(bubbleRightConstraint, option->bubbleImageBorderInset.right);
    if (bubbleImageView) {
        // A strong message has no bubble picture; passing none also clears the picture of an
        // earlier message in this cell.
        bubbleImageView->setImage(isStrong ? std::nullopt : style->bubbleImage);
        if (content.kind() == OVMessageContent::Kind::image) {
            bubbleImageView->setTintColor(pf::UIColor::lightGray());
        } else {
            bubbleImageView->setTintColor(style->backgroundColor);
        }
    }
    if (bubbleOverlayImageView) {
        bubbleOverlayImageView->setImage(isStrong ? std::nullopt : style->bubbleOverImage);
    }
    setConstant(minSpaceWidth, option->minRemainingSpace);
}

void OVStandardBubbleCell::layoutMessageCell(const OVBubbleLayoutContext& layoutContext,
                                             bool needFailedButton) {
    if (!messageStackView) {
        return;
    }
    // A null entry is skipped by addOrderedViews, which empties the stack first. So a button shown
    // for an earlier error disappears when the next message has none.
    std::shared_ptr<pf::UIView> failed = needFailedButton ? failedButton : nullptr;
    // The space view takes the side away from the bubble: after it for incoming messages, before
    // it for outgoing ones. The failed button follows the bubble in both orders.
    if (layoutContext.isMessageIncoming) {
        ov::addOrderedViews(*messageStackView, {messageContainerView, failed, spaceView});
    } else {
        ov::addOrderedViews(*messageStackView, {spaceView, messageContainerView, failed});
    }
}

void OVStandardBubbleCell::failedButtonPressed(pf::NSObject&) {
    // The delegate is held weakly, so a press after it has gone does nothing.
    if (auto receiver = delegate.lock()) {
        receiver->failedIconPressed(messageId);
    }
}

pf::CGFloat OVStandardBubbleCell::sizeForFont(bool isStrong) const {
    // The large title style exists from major version 11 on. Before that a strong message uses a
    // fixed 22 points, while ordinary text still takes the preferred body size.
    if (pf::PlatformInfo::current().osMajor >= 11) {
        return pf::UIFont::preferred(isStrong ? pf::UIFont::TextStyle::largeTitle
                                              : pf::UIFont::TextStyle::body)
            .pointSize();
    }
    return isStrong ? 22 : pf::UIFont::preferred(pf::UIFont::TextStyle::body).pointSize();
}

pf::UIFont OVStandardBubbleCell::font(bool isStrong) const {
    const auto appearance = standardBubbleCellInstalledAppearance();
    // The preferred font supplies only the point size; the typeface comes from the theme.
    const auto size = sizeForFont(isStrong);
    return isStrong ? appearance->strongFont(size) : appearance->regularFont(size);
}

void OVStandardBubbleCell::privacyButtonPressed(pf::NSObject& sender) {
    auto receiver = delegate.lock();
    if (!receiver) {
        return;
    }
    // Stays null when the sender is not a view; the delegate is still called, then without a view
    // to start from. A missing note is passed on as an empty string.
    std::shared_ptr<pf::UIView> from;
    if (auto* view = dynamic_cast<pf::UIView*>(&sender)) {
        from = std::static_pointer_cast<pf::UIView>(view->shared_from_this());
    }
    receiver->gprdPressed(gprd.value_or(""), from);
}

// --- content ---

void OVStandardBubbleCell::setContent(const OVMessageContent& content,
                                      const OVBubbleLayoutContext& layoutContext, bool isStrong) {
    // No page of an earlier message may stay on screen.
    if (contentWebView) {
        contentWebView->removeFromSuperview();
    }
    using Kind = OVMessageContent::Kind;
    switch (content.kind()) {
        case Kind::text: {
            const auto& text = *content.as<OVMessageContent::Text>();
            // A secured text is replaced before it reaches the text view, so the real text is not
            // put into the cell's visible text.
            if (text.secured) {
                setupText(kSecuredText, layoutContext, isStrong, false);
            } else {
                setupText(text.text, layoutContext, isStrong, false);
            }
            break;
        }
        case Kind::date:
            setupText(content.as<OVMessageContent::Date>()->formattedValue, layoutContext, isStrong, false);
            break;
        case Kind::number:
            setupText(content.as<OVMessageContent::Number>()->formattedValue, layoutContext, isStrong, false);
            break;
        case Kind::duration:
            setupText(content.as<OVMessageContent::Duration>()->formattedValue, layoutContext, isStrong,
                      false);
            break;
        case Kind::distance:
            setupText(content.as<OVMessageContent::Distance>()->formattedValue, layoutContext, isStrong,
                      false);
            break;
        case Kind::boolean: {
            const auto& object = content.as<OVMessageContent::Boolean>()->object;
            // A missing object or title gives an empty string, which still replaces the text of an
            // earlier message.
            setupText(object && object->title ? *object->title : "", layoutContext, isStrong, false);
            break;
        }
        case Kind::multipleObject: {
            const auto& objects = content.as<OVMessageContent::MultipleObject>()->objects;
            // A list with pictures has no presentation in a bubble: the content area stays.
            const bool withImage = std::any_of(objects.begin(), objects.end(),
                                               [](const auto& object) { return object && object->imageUrl; });
            if (withImage) {
                break;
            }
            std::string joined;
            for (std::size_t index = 0; index < objects.size(); ++index) {
                if (index > 0) {
                    joined += ", ";
                }
                // An object without a title contributes its id: one titled "Red" followed by an
                // untitled one with id "7" gives "Red, 7".
                if (const auto& object = objects[index]) {
                    joined += object->title ? *object->title : object->id.value_or("");
                }
            }
            setupText(joined, layoutContext, isStrong, false);
            break;
        }
        case Kind::image:
            setupImage(content.as<OVMessageContent::Image>()->image, layoutContext);
            break;
        case Kind::gif:
            setupGIF(content.as<OVMessageContent::Gif>()->url, layoutContext);
            break;
        case Kind::web:
            setupWebContent(content.as<OVMessageContent::Web>()->url, layoutContext);
            break;
        // Nothing is drawn here for custom content, because setup has already called customSetup
        // for it.
        case Kind::custom:
        case Kind::endBot:
            break;
        case Kind::skip:
            setupText(content.as<OVMessageContent::Skip>()->text, layoutContext, isStrong, false);
            break;
        case Kind::waiting:
            // The typing text is not seen, but its measured height sets the size of the animation.
            setupText(kTypingText, layoutContext, isStrong, true);
            break;
        case Kind::error:
            setupError(content.as<OVMessageContent::Error>()->message, layoutContext);
            break;
    }
}

void OVStandardBubbleCell::setupText(const std::string& text, const OVBubbleLayoutContext& layoutContext,
                                     bool isStrong, bool waitingIndicator) {
    // The text view and the four margins are used below without further tests, so they are
    // required. The stack view and typing view are optional and tested where they are used.
    if (!contentTextView || !leftTextMarginConstraint || !rightTextMarginConstraint ||
        !topTextMarginConstraint || !bottomTextMarginConstraint) {
        pf::fatal("OVStandardBubbleCell: the nib connects no text view or text margins");
    }
    if (messageContentStackView) {
        // Swaps the text container in for whatever the content area held, such as the picture of
        // an earlier message.
        ov::addOrderedViews(*messageContentStackView, {contentTextContainer});
    }
    const auto style = layoutContext.appearance();
    const auto textFont = font(isStrong);
    contentTextView->setText(text);
    contentTextView->setFont(textFont);
    const auto colour = isStrong ? style->strongTextColor : style->textColor;
    contentTextView->setTextColor(colour);
    // Rebuilt for each message, because the colour depends on the style and on isStrong. Links
    // keep the text's colour and differ by an underline at half its opacity.
    pf::TextAttributes links;
    links.foregroundColor = colour;
    links.underlineColor = colour.withAlphaComponent(0.5);
    links.underlineStyle = pf::NSUnderlineStyle::single;
    contentTextView->linkTextAttributes = links;

    const auto inset = layoutOption(*style)->textContentBorderInset;
    topTextMarginConstraint->setConstant(inset.top);
    bottomTextMarginConstraint->setConstant(inset.bottom);
    rightTextMarginConstraint->setConstant(inset.right);
    leftTextMarginConstraint->setConstant(inset.left);
    // The text view's own inset is zeroed so that the four margin constraints alone set the
    // distance to the text; any inset left here would add to them.
    contentTextView->setTextContainerInset(pf::EdgeInsets{0, 0, 0, 0});
    contentTextView->setSelectable(layoutContext.isMessageIncoming);

    // The cell may have shown the typing animation before. Its size constraints are switched off
    // so that they no longer fix the size, and the text view is shown again.
    if (!waitingIndicator) {
        if (typingWidthConstraint) {
            typingWidthConstraint->setActive(false);
        }
        if (typingHeightConstraint) {
            typingHeightConstraint->setActive(false);
        }
        contentTextView->setHidden(false);
        if (typingContentView) {
            typingContentView->setHidden(true);
        }
        return;
    }

    if (!typingWidthConstraint || !typingHeightConstraint) {
        pf::fatal("OVStandardBubbleCell: the nib connects no typing animation constraints");
    }
    const auto appearance = standardBubbleCellInstalledAppearance();
    const auto typing =
        appearance->bubbleAppearance ? appearance->bubbleAppearance->typingAnimation : nullptr;
    // The height is a divisor below, so zero and negative values are refused along with a missing
    // size.
    if (!typing || !typing->size || typing->size->height <= 0) {
        pf::fatal("OVStandardBubbleCell: the theme's typing animation has no size");
    }
    typingWidthConstraint->setActive(true);
    typingHeightConstraint->setActive(true);
    const auto height = pf::TextMetrics::current()->size(text, textFont).height;
    // Scales the animation to the height of the text and keeps its proportions: a size of 60 by 30
    // and a text height of 20 give 60 * 20 / 30 = 40, so the animation takes 40 by 20.
    typingWidthConstraint->setConstant(typing->size->width * height / typing->size->height);
    typingHeightConstraint->setConstant(height);
    contentTextView->setHidden(true);
    if (typingContentView) {
        typingContentView->setHidden(false);
        // The animation view is set up before it is started, on each pass that shows it.
        typingContentView->setupAnimationView();
        typingContentView->startAnimation();
    }
}

void OVStandardBubbleCell::setupError(const std::string& message,
                                      const OVBubbleLayoutContext& layoutContext) {
    // Passes isStrong as false, so an error appears in the regular font and text colour even if
    // setup was called for a strong message. The failed button is not handled here; setup decides
    // on it.
    setupText(message, layoutContext, false, false);
}

// Requires contentImageView, which each caller tests first.
void OVStandardBubbleCell::showMaskedImageView(const OVBubbleLayoutContext& layoutContext) {
    if (messageContentStackView) {
        ov::addOrderedViews(*messageContentStackView, {contentImageView});
    }
    // The bubble's image serves as the mask, so the picture takes the bubble's outline. A new mask
    // view is made on each call because the image depends on the message's style.
    auto mask = pf::UIView::make<pf::UIImageView>(layoutContext.appearance()->bubbleImage);
    contentImageView->setMask(mask);
}

void OVStandardBubbleCell::setupImage(const OVImage& image, const OVBubbleLayoutContext& layoutContext) {
    if (!contentImageView) {
        return;
    }
    // Becomes null when the delegate has gone or is not a view controller.
    contentImageView->fromController = std::dynamic_pointer_cast<pf::UIViewController>(delegate.lock());
    showMaskedImageView(layoutContext);
    contentImageView->setNKImage(image, placeholderImage());
}

void OVStandardBubbleCell::setupGIF(const pf::Url& url, const OVBubbleLayoutContext& layoutContext) {
    if (!contentImageView) {
        return;
    }
    // Drops the controller that an earlier picture may have left in this reused cell.
    contentImageView->fromController.reset();
    showMaskedImageView(layoutContext);
    contentImageView->setNKImage(OVImage::urlBased(url), placeholderImage());
}

void OVStandardBubbleCell::createWebViewIfNecessary() {
    // The web view is made at the first web message and then kept. setContent only detaches it, so
    // later web messages in this cell reuse it.
    if (contentWebView || !contentImageView) {
        return;
    }
    pf::WKWebViewConfiguration configuration;
    configuration.allowsAirPlayForMediaPlayback = true;
    configuration.allowsInlineMediaPlayback = true;
    configuration.allowsPictureInPictureMediaPlayback = true;
    auto web = pf::UIView::make<OVWebView>(contentImageView->bounds(), configuration);
    web->scrollView()->setScrollEnabled(false);
    // Together with the clear backgrounds set in setupWebContent, this lets the placeholder show
    // through wherever the page paints nothing.
    web->setOpaque(false);
    contentWebView = web;
}

void OVStandardBubbleCell::setupWebContent(const pf::Url& url, const OVBubbleLayoutContext& layoutContext) {
    createWebViewIfNecessary();
    // Without an image view no web view is made, and the content area is left as it is.
    if (!contentImageView || !contentWebView) {
        return;
    }
    contentImageView->fromController.reset();
    showMaskedImageView(layoutContext);
    const auto placeholder = placeholderImage();
    // For pictures the placeholder is optional, but here it is itself the image shown beneath the
    // page, so it has to exist.
    if (!placeholder) {
        pf::fatal("OVStandardBubbleCell: the framework has no image \"" + std::string(kPlaceholderImageName) +
                  "\"");
    }
    contentImageView->setNKImage(OVImage::image(*placeholder), placeholder);
    // The page becomes a subview of the picture view and is therefore cut to the bubble's outline
    // by the same mask. It has to be added again for each web message, since setContent removed
    // it.
    nk::addFullScreenView(*contentImageView, contentWebView);
    contentWebView->load(pf::URLRequest(url));
    contentWebView->setBackgroundColor(pf::UIColor::clear());
    contentWebView->scrollView()->setBackgroundColor(pf::UIColor::clear());
}

void OVStandardBubbleCell::setAvatar(const std::optional<OVImage>& avatar,
                                     const OVBubbleLayoutContext& layoutContext) {
    const auto style = layoutContext.appearance();
    const auto option = layoutOption(*style);
    // The size is applied even when there is no avatar, so the constraints reserve the same room
    // with and without one.
    setConstant(avatarWidthConstraint, option->avatarPictureSize.width);
    setConstant(avatarHeightConstraint, option->avatarPictureSize.height);
    setConstant(avatarOffsetConstraint, option->avatarVerticalOffset);
    if (avatarImageView) {
        // A placeholder is offered only by a style with rounded avatars; other styles pass none.
        avatarImageView->setNKImage(avatar, style->avatarPictureRounded ? placeholderImage() : std::nullopt,
                                    option->avatarPictureSize);
        avatarImageView->isCircle = style->avatarPictureRounded;
    }
}

void OVStandardBubbleCell::setGprd(const std::optional<std::string>& gprd, const OVMessageContent& content) {
    if (!gprdPlaceholder || !bubbleImageView) {
        return;
    }
    const auto kind = content.kind();
    bool visible = false;
    // A waiting or error bubble shows no badge, even when a note is given.
    if (kind != OVMessageContent::Kind::waiting && kind != OVMessageContent::Kind::error) {
        visible = gprd.has_value();
        // The badge has a fixed size, so a hidden badge needs no image: looking the image up
        // (the host's bundle first) is left to the rows that show one.
        if (gprdButton && visible) {
            gprdButton->setImage(ov::MerrowImage(kPrivacyImageName), pf::UIControlState::normal);
        }
    }
    // The badge is faded, not removed, so its constraints to the bubble stay in place for the next
    // message.
    gprdPlaceholder->setAlpha(visible ? 1 : 0);
    // The badge is centred on the bubble's bottom edge, which lies on the cell's bottom margin.
    if (!m_styleBottomMargin && cellLayoutBottomConstraint) {
        m_styleBottomMargin = cellLayoutBottomConstraint->constant();
    }
    pf::CGFloat bottomMargin = m_styleBottomMargin.value_or(0);
    if (visible) {
        // The height constraint gives the badge's height even before layout has run; the bounds
        // are the fallback.
        const auto badgeHeight = nk::getHeightConstraint(*gprdPlaceholder);
        const pf::CGFloat height =
            badgeHeight ? badgeHeight->constant() : gprdPlaceholder->bounds().size.height;
        // Half of the badge hangs below the bubble. With a style margin of 4 and a badge 24 high
        // the margin becomes 12; a style margin of 20 stays 20. For a later message without a
        // badge it falls back to the style's value.
        bottomMargin = std::max(bottomMargin, height / 2);
    }
    if (m_styleBottomMargin) {
        setConstant(cellLayoutBottomConstraint, bottomMargin);
    }
    // The two constraints are made once per cell. They refer to the bubble's edges and so follow
    // its size; making them again for each message would pile up duplicates.
    if (!m_gprdCenterX) {
        // Constraints derived from the badge's frame would conflict with the two centre
        // constraints.
        gprdPlaceholder->setTranslatesAutoresizingMaskIntoConstraints(false);
        m_gprdCenterY = gprdPlaceholder->centerYAnchor().constraint(bubbleImageView->bottomAnchor());
        m_gprdCenterX = gprdPlaceholder->centerXAnchor().constraint(bubbleImageView->trailingAnchor());
        pf::NSLayoutConstraint::activate({m_gprdCenterY, m_gprdCenterX});
    }
}

std::shared_ptr<pf::UIView> OVStandardBubbleCell::hitTest(pf::Point point) {
    auto hit = pf::UITableViewCell::hitTest(point);
    // The badge is centred on the bubble's bottom trailing corner, so three quarters of it lie
    // outside the bubble, where the bubble and the stacks around it turn a touch away. Nothing
    // of the cell lies over a shown badge (the space view beside the bubble draws nothing), so
    // a touch that the cell takes goes to the badge first; the cell's bottom margin grows to
    // hold the badge's lower half. A faded or hidden badge takes none.
    if (hit && gprdPlaceholder && touchesReach(*gprdPlaceholder, *this, point)) {
        // If the badge declines the point, the cell's ordinary result stands.
        if (auto onBadge = gprdPlaceholder->hitTest(gprdPlaceholder->convertFrom(point, this))) {
            return onBadge;
        }
    }
    return hit;
}

void OVStandardBubbleCell::awakeFromNib() {
    pf::UITableViewCell::awakeFromNib();
    setBackgroundColor(pf::UIColor::clear());
    contentView()->setBackgroundColor(pf::UIColor::clear());
    if (contentImageView) {
        // The picture is one of the nib's views but enters the tree only with picture content,
        // so the nib's loading did not wake it: it wakes with the cell, which gives it its tap.
        if (!contentImageView->superview()) {
            contentImageView->awakeFromNib();
        }
        // Set once per cell, since these settings do not depend on the message; setup changes only
        // the image and its controller.
        contentImageView->possibleAction = {OVImageViewAction::openFullScreen(),
                                            OVImageViewAction::reloadWhenTapInError()};
        contentImageView->loadingType = OVImageLoadingType::progressIndicator(nk::main());
    }
    if (avatarImageView) {
        // With no actions left, a tap on the avatar triggers none of the picture view's own
        // actions.
        avatarImageView->possibleAction.clear();
    }
}

void OVStandardBubbleCell::prepareForReuse() {
    pf::UITableViewCell::prepareForReuse();
    if (contentImageView) {
        // Resets the animation of the earlier picture before the cell serves another message.
        // Texts, images, margins and the badge are left for the next setup to replace.
        contentImageView->animator()->reset();
    }
}
