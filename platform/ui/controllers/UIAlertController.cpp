#include "platform/ui/controllers/UIAlertController.hpp"

#include "platform/runtime/Error.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/controls/UIVisualEffectView.hpp"
#include "platform/ui/core/UIScreen.hpp"
#include "platform/ui/core/UIStackView.hpp"
#include "platform/ui/core/UITapGestureRecognizer.hpp"
#include "platform/ui/core/UITextField.hpp"

namespace pf {

namespace {
constexpr CGFloat kDimmingAlpha = 0.4;
constexpr CGFloat kCornerRadius = 13;
const UIColor kActionColor{0, 122.0 / 255.0, 1, 1};
const UIColor kDestructiveColor{1, 59.0 / 255.0, 48.0 / 255.0, 1};
}  // namespace

UIAlertController::UIAlertController(std::optional<std::string> title, std::optional<std::string> message,
                                     UIAlertControllerStyle preferredStyle)
    : m_style(preferredStyle), m_message(std::move(message)) {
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

void UIAlertController::setAttributedMessage(std::optional<AttributedString> message) {
    m_attributedMessage = std::move(message);
    refreshLabels();
}

void UIAlertController::addAction(const std::shared_ptr<UIAlertAction>& action) {
    precondition(action != nullptr, "addAction of no action");
    m_actions.push_back(action);
    if (m_stack) {
        addActionLabel(action);
    }
}

void UIAlertController::addTextField(const std::function<void(UITextField&)>& configure) {
    precondition(m_style == UIAlertControllerStyle::alert,
                 "Text fields can only be added to an alert controller of style alert");
    auto field = std::make_shared<UITextField>(Rect{0, 0, kAlertWidth - 32, 24});
    if (configure) {
        configure(*field);
    }
    m_textFields.push_back(field);
    if (m_stack) {
        m_stack->insertArrangedSubview(field, 2 + m_textFields.size() - 1);
    }
}

void UIAlertController::loadView() {
    auto root = UIView::make(UIScreen::main().bounds());
    // The screen behind the alert is dimmed; the alert is a rounded panel.
    root->setBackgroundColor(UIColor::withWhite(0, kDimmingAlpha));
    m_effectView = std::make_shared<UIVisualEffectView>(UIBlurEffect{UIBlurEffect::Style::extraLight});
    m_effectView->layer()->setCornerRadius(kCornerRadius);
    m_effectView->setClipsToBounds(true);
    m_effectView->setFrame(Rect{(root->bounds().size.width - kAlertWidth) / 2, root->bounds().size.height / 3,
                                kAlertWidth, root->bounds().size.height / 3});
    root->addSubview(m_effectView);
    m_stack = std::make_shared<UIStackView>(
        m_effectView->bounds().insetBy({kAlertPadding, kAlertPadding, kAlertPadding, kAlertPadding}));
    m_stack->setAxis(UILayoutConstraintAxis::vertical);
    m_stack->setSpacing(kAlertSpacing);
    m_stack->setAutoresizingMask(UIViewAutoresizing::flexibleWidth | UIViewAutoresizing::flexibleHeight);
    m_effectView->contentView()->addSubview(m_stack);
    m_titleLabel = std::make_shared<UILabel>();
    m_titleLabel->setTextAlignment(NSTextAlignment::center);
    m_titleLabel->setFont(UIFont::boldSystem(17));
    m_titleLabel->setNumberOfLines(0);
    m_messageLabel = std::make_shared<UILabel>();
    m_messageLabel->setTextAlignment(NSTextAlignment::center);
    m_messageLabel->setFont(UIFont::system(13));
    m_messageLabel->setNumberOfLines(0);
    m_stack->addArrangedSubview(m_titleLabel);
    m_stack->addArrangedSubview(m_messageLabel);
    for (const auto& field : m_textFields) {
        m_stack->addArrangedSubview(field);
    }
    for (const auto& action : m_actions) {
        addActionLabel(action);
    }
    setView(root);
    refreshLabels();
}

void UIAlertController::styleActionLabel(UILabel& label, const UIAlertAction& action) {
    label.setText(action.title());
    label.setTextAlignment(NSTextAlignment::center);
    label.setFont(action.style() == UIAlertActionStyle::cancel ? UIFont::boldSystem(17) : UIFont::system(17));
    label.setTextColor(action.style() == UIAlertActionStyle::destructive ? kDestructiveColor : kActionColor);
}

void UIAlertController::addActionLabel(const std::shared_ptr<UIAlertAction>& action) {
    auto label = std::make_shared<UILabel>();
    styleActionLabel(*label, *action);
    label->setUserInteractionEnabled(true);
    const std::size_t index = m_actionLabels.size();
    label->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(
        std::static_pointer_cast<NSObject>(shared_from_this()),
        Selector("alertActionTapped", [index](NSObject& target, NSObject&) {
            static_cast<UIAlertController&>(target).userTapAction(index);
        })));
    m_actionLabels.push_back(label);
    m_stack->addArrangedSubview(label);
}

bool UIAlertController::userTapAction(std::size_t index) {
    precondition(index < m_actions.size(), "userTapAction: no action at that index");
    auto action = m_actions[index];
    if (!action->isEnabled()) {
        return false;
    }
    auto keep = shared_from_this();
    dismiss(true);
    if (action->handler()) {
        action->handler()(*action);
    }
    return true;
}

bool UIAlertController::userCancel() {
    for (std::size_t i = 0; i < m_actions.size(); ++i) {
        if (m_actions[i]->style() == UIAlertActionStyle::cancel) {
            return userTapAction(i);
        }
    }
    return false;
}

void UIAlertController::refreshLabels() {
    if (!m_titleLabel) {
        return;
    }
    m_titleLabel->setText(title());
    m_titleLabel->setHidden(!title().has_value());
    if (m_attributedMessage) {
        m_messageLabel->setAttributedText(m_attributedMessage);
    } else {
        m_messageLabel->setText(m_message);
    }
    m_messageLabel->setHidden(!m_message && !m_attributedMessage);
}

}  // namespace pf
