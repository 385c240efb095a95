/*
 * Shows an alert or an action sheet and answers taps on its buttons. Title, message, actions and
 * text fields may be set before or after the view loads: earlier they are only stored and loadView
 * builds views for them, later the setters update the views and ask for a layout. Each layout pass
 * of the root view comes back through layoutPanels, which computes the frames afresh. m_actions
 * and m_actionLabels run in parallel, one label per action in the same order, and a tap finds its
 * action by that shared index.
 */
#include "platform/ui/controllers/UIAlertController.hpp"

#include <algorithm>

#include "platform/runtime/Error.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/ui/controllers/OwnerLayoutView.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/controls/UIVisualEffectView.hpp"
#include "platform/ui/core/UIScreen.hpp"
#include "platform/ui/core/UIScrollView.hpp"
#include "platform/ui/core/UITapGestureRecognizer.hpp"
#include "platform/ui/core/UITextField.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace pf {

namespace {
constexpr CGFloat kDimmingAlpha = 0.4;
constexpr CGFloat kCornerRadius = 13;
const UIColor kActionColor{0, 122.0 / 255.0, 1, 1};
const UIColor kDestructiveColor{1, 59.0 / 255.0, 48.0 / 255.0, 1};
const UIColor kSheetTextColor = UIColor::withWhite(0.45);
const UIColor kSeparatorColor = UIColor::withWhite(0.75);
constexpr CGFloat kHairline = 0.5;
constexpr CGFloat kSheetTitleGap = 4;
constexpr CGFloat kSheetActionFontSize = 20;

// A rounded panel of the alert, on the light veil.
std::shared_ptr<UIVisualEffectView> makePanel() {
    auto panel = std::make_shared<UIVisualEffectView>(UIBlurEffect{UIBlurEffect::Style::extraLight});
    panel->layer()->setCornerRadius(kCornerRadius);
    // The corner radius alone rounds only the layer's own background; clipping cuts the contents
    // to the same shape.
    panel->setClipsToBounds(true);
    return panel;
}
}  // namespace

// The alert's own view: each layout pass places the panels and hairlines first.
class UIAlertRootView final : public OwnerLayoutView<UIAlertController> {
public:
    using OwnerLayoutView::OwnerLayoutView;

private:
    void layoutOwner(UIAlertController& owner) override { owner.layoutPanels(); }
};

UIAlertController::UIAlertController(std::optional<std::string> title, std::optional<std::string> message,
                                     UIAlertControllerStyle preferredStyle)
    : m_style(preferredStyle), m_message(std::move(message)) {
    // The base setter is enough here, as there are no labels to refresh yet.
    UIViewController::setTitle(std::move(title));
    setModalPresentationStyle(UIModalPresentationStyle::custom);
    modalTransitionStyle = UIModalTransitionStyle::crossDissolve;
}

void UIAlertController::setTitle(std::optional<std::string> title) {
    UIViewController::setTitle(std::move(title));
    refreshLabels();
}

void UIAlertController::setMessage(std::optional<std::string> message) {
    m_message = std::move(message);
    refreshLabels();
}

// While an attributed message is set it is shown in place of the plain one. Passing nullopt brings
// the plain message back, since that is kept separately.
void UIAlertController::setAttributedMessage(std::optional<AttributedString> message) {
    m_attributedMessage = std::move(message);
    refreshLabels();
}

void UIAlertController::addAction(const std::shared_ptr<UIAlertAction>& action) {
    precondition(action != nullptr, "addAction of no action");
    m_actions.push_back(action);
    // Before loading, the action only waits in m_actions, and loadView makes its label. Doing both
    // would give it two labels and shift the indexes of those that follow.
    if (m_loaded) {
        addActionLabel(action);
    }
}

void UIAlertController::addTextField(const std::function<void(UITextField&)>& configure) {
    precondition(m_style == UIAlertControllerStyle::alert,
                 "Text fields can only be added to an alert controller of style alert");
    // A starting frame only; layoutAlert sets the real one. The field is configured before it
    // joins the alert.
    auto field = std::make_shared<UITextField>(Rect{0, 0, kAlertWidth - 32, 24});
    if (configure) {
        configure(*field);
    }
    m_textFields.push_back(field);
    // The text area exists only once an alert's view is built. Until then the field waits in
    // m_textFields for loadView to add it.
    if (m_textArea) {
        m_effectView->contentView()->addSubview(field);
        view()->setNeedsLayout();
    }
}

void UIAlertController::loadView() {
    // The root holds the controller weakly, so the controller owning its view makes no cycle.
    // shared_from_this needs the controller to be owned by a shared_ptr already.
    auto root = std::make_shared<UIAlertRootView>(
        UIScreen::main().bounds(), std::static_pointer_cast<UIAlertController>(shared_from_this()));
    // The screen behind the alert is dimmed; the alert is a rounded panel.
    root->setBackgroundColor(UIColor::withWhite(0, kDimmingAlpha));
    const bool sheet = m_style == UIAlertControllerStyle::actionSheet;
    m_effectView = makePanel();
    root->addSubview(m_effectView);
    m_titleLabel = std::make_shared<UILabel>();
    m_titleLabel->setTextAlignment(NSTextAlignment::center);
    m_titleLabel->setFont(sheet ? UIFont::boldSystem(13) : UIFont::boldSystem(17));
    // Zero means no limit on the number of lines, so long text wraps instead of being cut.
    m_titleLabel->setNumberOfLines(0);
    m_messageLabel = std::make_shared<UILabel>();
    m_messageLabel->setTextAlignment(NSTextAlignment::center);
    m_messageLabel->setFont(UIFont::system(13));
    m_messageLabel->setNumberOfLines(0);
    if (sheet) {
        m_titleLabel->setTextColor(kSheetTextColor);
        m_messageLabel->setTextColor(kSheetTextColor);
        m_effectView->contentView()->addSubview(m_titleLabel);
        m_effectView->contentView()->addSubview(m_messageLabel);
    } else {
        // Each layout pass sizes the panel to its content (layoutAlert).
        m_textArea = std::make_shared<UIScrollView>();
        m_effectView->contentView()->addSubview(m_textArea);
        m_textArea->addSubview(m_titleLabel);
        m_textArea->addSubview(m_messageLabel);
        // The fields go into the panel itself, not the scrolling text area, so they stay put while
        // the message scrolls.
        for (const auto& field : m_textFields) {
            m_effectView->contentView()->addSubview(field);
        }
        m_actionArea = std::make_shared<UIScrollView>();
        m_effectView->contentView()->addSubview(m_actionArea);
    }
    // The order matters from here on: addActionLabel and refreshLabels call view(), so the root
    // must be set first, and the panels and scroll areas above must exist for the labels to go
    // into.
    setView(root);
    m_loaded = true;
    for (const auto& action : m_actions) {
        addActionLabel(action);
    }
    refreshLabels();
}

void UIAlertController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    if (m_textFields.empty()) {
        return;
    }
    // The view goes into the window after this call: the field takes the keyboard once it is
    // there (a field outside any window refuses it). An alert that is gone by then is let go.
    std::weak_ptr<UIAlertController> weakSelf =
        std::static_pointer_cast<UIAlertController>(shared_from_this());
    post([weakSelf] {
        auto self = weakSelf.lock();
        if (!self || self->isBeingDismissed() || !self->presentingViewController()) {
            return;
        }
        // A field that already has the keyboard keeps it; otherwise the first one takes it.
        for (const auto& field : self->m_textFields) {
            if (field->isFirstResponder()) {
                return;
            }
        }
        self->m_textFields.front()->becomeFirstResponder();
    });
}

// Not a plain query: when no field has the keyboard, it tries to give it to the first one. The
// result is null when the alert has no fields or that field refuses.
std::shared_ptr<UIResponder> UIAlertController::keyResponder() {
    for (const auto& field : m_textFields) {
        if (field->isFirstResponder()) {
            return field;
        }
    }
    if (!m_textFields.empty() && m_textFields.front()->becomeFirstResponder()) {
        return m_textFields.front();
    }
    return nullptr;
}

void UIAlertController::layoutPanels() {
    if (m_style == UIAlertControllerStyle::actionSheet) {
        layoutSheet();
    } else {
        layoutAlert();
    }
}

void UIAlertController::layoutAlert() {
    auto root = viewIfLoaded();
    // m_textArea is also missing for a sheet, whose labels lie straight in the panel.
    if (!root || !m_textArea) {
        return;
    }
    // The title and message at their full height in the text area, one under the other.
    const CGFloat textWidth = kAlertWidth - 2 * kAlertPadding;
    CGFloat texts = 0;
    for (const auto& label : {m_titleLabel, m_messageLabel}) {
        if (label->isHidden()) {
            continue;
        }
        // The gap goes only between two visible texts: the first starts at 0, and a hidden label
        // takes neither height nor gap.
        texts += texts > 0 ? kAlertSpacing : 0;
        const CGFloat height = label->intrinsicContentSizeForWidth(textWidth).height;
        label->setFrame(Rect{kAlertPadding, texts, textWidth, height});
        texts += height;
    }
    CGFloat fields = 0;
    for (const auto& field : m_textFields) {
        fields += kAlertSpacing + field->intrinsicContentSizeForWidth(textWidth).height;
    }
    // The loop counted a gap above each field, but with no text the first field has nothing above
    // it. Two fields 24 high then need 48 plus one gap.
    if (texts == 0 && fields > 0) {
        fields -= kAlertSpacing;
    }
    // Without texts and fields the header vanishes, padding included, and the action rows start at
    // the panel's top edge.
    const CGFloat top = texts + fields > 0 ? texts + fields + 2 * kAlertPadding : 0;
    const CGFloat rows = static_cast<CGFloat>(m_actions.size()) * kAlertRowHeight;

    // The panel is as tall as its content, never taller than the room inside the safe area,
    // and centred on the screen. The texts give up the height that is missing first and
    // scroll; when that is not enough, the action rows give up the rest and scroll in turn.
    const Rect b = root->bounds();
    const EdgeInsets safe = root->safeAreaInsets();
    const CGFloat room = std::max<CGFloat>(0, b.height() - safe.top - safe.bottom - 2 * kAlertPadding);
    const CGFloat height = std::min(top + rows, room);
    const CGFloat missing = top + rows - height;
    // With texts 300 high, rows 88 high and 100 missing, the texts shrink to 200 and the rows stay
    // at 88. With 340 missing, the texts drop to 0 and the rows give up the other 40, leaving 48.
    const CGFloat shownTexts = std::max<CGFloat>(0, texts - missing);
    const CGFloat shownRows = std::max<CGFloat>(0, rows - (missing - (texts - shownTexts)));
    // The vertical centre is that of the safe area: on a screen 800 high with insets of 40 and 20,
    // a panel 340 high starts at 40 + (800 - 40 - 20 - 340) / 2 = 240.
    m_effectView->setFrame(Rect{(b.width() - kAlertWidth) / 2,
                                safe.top + (b.height() - safe.top - safe.bottom - height) / 2, kAlertWidth,
                                height});
    m_textArea->setFrame(Rect{0, kAlertPadding, kAlertWidth, shownTexts});
    // The frame is set first, because how far an area can scroll depends on its visible height as
    // well as on its content. The full text height goes in, not the shown one.
    fitScrollArea(*m_textArea, texts);
    m_textArea->setHidden(texts == 0);

    CGFloat y = kAlertPadding + shownTexts;
    // Records whether something stands above the next field. This keeps the gaps here in step with
    // the height summed earlier, where the first field lost its gap when there was no text.
    bool below = texts > 0;
    for (const auto& field : m_textFields) {
        y += below ? kAlertSpacing : 0;
        below = true;
        const CGFloat fieldHeight = field->intrinsicContentSizeForWidth(textWidth).height;
        field->setFrame(Rect{kAlertPadding, y, textWidth, fieldHeight});
        y += fieldHeight;
    }

    // Each action's row spans the panel from its hairline to the next one (the last to the
    // panel's bottom); its label is the whole row, so a tap anywhere on it answers. The rows
    // lie in the action area, which shows those that fit and scrolls to the others; the
    // hairline above the first row belongs to the panel, the others scroll with their rows.
    auto content = m_effectView->contentView();
    y = top > 0 ? y + kAlertPadding : 0;
    m_actionArea->setFrame(Rect{0, y, kAlertWidth, shownRows});
    fitScrollArea(*m_actionArea, rows);
    // Counts the hairlines taken in this pass. They are handed out by index and reused by the next
    // pass, so their number follows the rows without new views each time.
    std::size_t used = 0;
    CGFloat row = 0;
    for (const auto& label : m_actionLabels) {
        label->setFrame(Rect{0, row, kAlertWidth, kAlertRowHeight});
        if (row > 0) {
            separator(used++, *m_actionArea)->setFrame(Rect{0, row - kHairline / 2, kAlertWidth, kHairline});
        } else if (y > 0) {
            // Drawn only when something lies above the first row. With a header, three actions use
            // three hairlines, one in the panel and two in the action area; without a header they
            // use two.
            separator(used++, *content)->setFrame(Rect{0, y - kHairline / 2, kAlertWidth, kHairline});
        }
        row += kAlertRowHeight;
    }
    // Lines left over from a pass that needed more are hidden, not removed, and a later pass can
    // take them again.
    for (std::size_t i = used; i < m_separators.size(); ++i) {
        m_separators[i]->setHidden(true);
    }
}

void UIAlertController::fitScrollArea(UIScrollView& area, CGFloat contentHeight) {
    area.setContentSize(Size{kAlertWidth, contentHeight});
    // A scrolled area keeps its place, within what the new size lets it scroll.
    const CGFloat scrolled = std::min(area.contentOffset().y, area.maximumContentOffset().y);
    // The lower limit is applied last, so it wins when the content is smaller than the area. If
    // the offset was 120 and the new size allows from 0 to 50, the area ends up at 50.
    area.setContentOffset(Point{0, std::max(scrolled, area.minimumContentOffset().y)});
}

std::shared_ptr<UIView> UIAlertController::separator(std::size_t index, UIView& parent) {
    // The pool grows up to the index asked for and does not shrink. Lines take no touches, so a
    // tap on one still reaches the row beneath.
    while (m_separators.size() <= index) {
        auto line = UIView::make();
        line->setBackgroundColor(kSeparatorColor);
        line->setUserInteractionEnabled(false);
        m_separators.push_back(line);
    }
    auto line = m_separators[index];
    // The same line may serve the panel in one pass and the action area in the next, so it moves
    // when its parent differs. When the parent is right nothing is added.
    if (line->superview().get() != &parent) {
        parent.addSubview(line);
    }
    line->setHidden(false);
    return line;
}

void UIAlertController::layoutSheet() {
    auto root = viewIfLoaded();
    if (!root) {
        return;
    }
    const Rect b = root->bounds();
    auto window = root->window();
    const CGFloat bottomInset = window ? window->windowSafeAreaInsets().bottom : 0;
    const CGFloat width = std::max<CGFloat>(0, b.width() - 2 * kSheetMargin);
    const CGFloat textWidth = std::max<CGFloat>(0, width - 2 * kAlertPadding);
    // The sheet is built from the bottom up: this is the lower edge of the next panel to place.
    // The cancel panel, when there is one, takes a row there and pushes the edge up by that row
    // and a margin.
    CGFloat bottom = b.height() - kSheetMargin - bottomInset;
    if (m_cancelView) {
        m_cancelView->setFrame(Rect{kSheetMargin, bottom - kSheetRowHeight, width, kSheetRowHeight});
        bottom -= kSheetRowHeight + kSheetMargin;
    }

    // The title and message on top, then a row per action (the cancel one apart).
    CGFloat header = 0;
    for (const auto& label : {m_titleLabel, m_messageLabel}) {
        if (label->isHidden()) {
            continue;
        }
        const CGFloat height = label->sizeThatFits(Size{textWidth, b.height()}).height;
        // Padding goes above the first visible text and a 4-point gap above the second. A title 16
        // high and a message 32 high make kAlertPadding + 16 + 4 + 32, and the bottom padding is
        // added after the loop.
        header += (header > 0 ? kSheetTitleGap : kAlertPadding);
        label->setFrame(Rect{kAlertPadding, header, textWidth, height});
        header += height;
    }
    if (header > 0) {
        header += kAlertPadding;
    }
    std::size_t rows = 0;
    std::size_t used = 0;
    auto content = m_effectView->contentView();
    for (std::size_t i = 0; i < m_actions.size(); ++i) {
        const auto& label = m_actionLabels[i];
        if (m_actions[i]->style() == UIAlertActionStyle::cancel && m_cancelView) {
            // The frame is relative to the cancel panel, which this label fills. Skipping the row
            // count means a cancel action in the middle of the list leaves no hole among the
            // others.
            label->setFrame(Rect{0, 0, width, kSheetRowHeight});
            continue;
        }
        const CGFloat y = header + static_cast<CGFloat>(rows) * kSheetRowHeight;
        label->setFrame(Rect{0, y, width, kSheetRowHeight});
        if (y > 0) {
            separator(used++, *content)->setFrame(Rect{0, y - kHairline / 2, width, kHairline});
        }
        ++rows;
    }
    for (std::size_t i = used; i < m_separators.size(); ++i) {
        m_separators[i]->setHidden(true);
    }
    const CGFloat height = header + static_cast<CGFloat>(rows) * kSheetRowHeight;
    // The height is known only after the rows are counted, so the panel is placed last and grows
    // upwards from the edge. A sheet with nothing but a cancel action has height 0 and hides this
    // panel.
    m_effectView->setFrame(Rect{kSheetMargin, bottom - height, width, height});
    m_effectView->setHidden(height <= 0);
}

void UIAlertController::styleActionLabel(UILabel& label, const UIAlertAction& action, CGFloat fontSize) {
    label.setText(action.title());
    label.setTextAlignment(NSTextAlignment::center);
    label.setFont(action.style() == UIAlertActionStyle::cancel ? UIFont::boldSystem(fontSize)
                                                               : UIFont::system(fontSize));
    label.setTextColor(action.style() == UIAlertActionStyle::destructive ? kDestructiveColor : kActionColor);
}

void UIAlertController::addActionLabel(const std::shared_ptr<UIAlertAction>& action) {
    auto label = std::make_shared<UILabel>();
    const bool sheet = m_style == UIAlertControllerStyle::actionSheet;
    styleActionLabel(*label, *action, sheet ? kSheetActionFontSize : 17);
    // Labels ignore touches by default, and without this the recogniser would get none.
    label->setUserInteractionEnabled(true);
    // Read before the label is appended, so it equals the action's place in m_actions. Removing or
    // reordering actions would break this link for the labels already made.
    const std::size_t index = m_actionLabels.size();
    label->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(
        std::static_pointer_cast<NSObject>(shared_from_this()),
        Selector("alertActionTapped", [index](NSObject& target, NSObject&) {
            static_cast<UIAlertController&>(target).userTapAction(index);
        })));
    m_actionLabels.push_back(label);
    if (!sheet) {
        m_actionArea->addSubview(label);
        view()->setNeedsLayout();
        return;
    }
    if (action->style() == UIAlertActionStyle::cancel) {
        // The separate panel is made when the first cancel action arrives; a sheet without one has
        // no such panel, and layoutSheet leaves no room for it.
        if (!m_cancelView) {
            m_cancelView = makePanel();
            view()->addSubview(m_cancelView);
        }
        m_cancelView->contentView()->addSubview(label);
    } else {
        m_effectView->contentView()->addSubview(label);
    }
    view()->setNeedsLayout();
}

// Returns false for a disabled action, which leaves the alert up and does not run the handler. An
// action without a handler still dismisses the alert.
bool UIAlertController::userTapAction(std::size_t index) {
    precondition(index < m_actions.size(), "userTapAction: no action at that index");
    // A copy of the pointer, so the action stays alive while its handler runs even if the list
    // changes meanwhile.
    auto action = m_actions[index];
    if (!action->isEnabled()) {
        return false;
    }
    // Dismissing may drop the last other reference to this controller; the local one keeps it
    // alive until the method returns. The dismissal is started before the handler is called.
    auto keep = shared_from_this();
    dismiss(true);
    if (action->handler()) {
        action->handler()(*action);
    }
    return true;
}

bool UIAlertController::userCancel() {
    for (std::size_t i = 0; i < m_actions.size(); ++i) {
        // The first cancel action decides alone: if it is disabled the result is false, and the
        // rule for a single button below is not tried. Two plain actions also give false, since
        // neither is an obvious way out.
        if (m_actions[i]->style() == UIAlertActionStyle::cancel) {
            return userTapAction(i);
        }
    }
    // A single button only acknowledges what the alert says: Escape is that acknowledgement.
    if (m_actions.size() == 1) {
        return userTapAction(0);
    }
    return false;
}

void UIAlertController::refreshLabels() {
    // The setters may run before loadView, when there are no labels; they have stored the values
    // by then, and loadView calls this once the labels exist.
    if (!m_titleLabel) {
        return;
    }
    m_titleLabel->setText(title());
    // Only a missing title hides the label; an empty string counts as set. Both layouts skip
    // hidden labels, so these take no space or gap.
    m_titleLabel->setHidden(!title().has_value());
    if (m_attributedMessage) {
        m_messageLabel->setAttributedText(m_attributedMessage);
    } else {
        m_messageLabel->setText(m_message);
    }
    m_messageLabel->setHidden(!m_message && !m_attributedMessage);
    // The panels follow the size of the new texts.
    view()->setNeedsLayout();
}

}  // namespace pf
