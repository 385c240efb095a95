// An alert or action sheet: a title, a message (plain or attributed), its actions in the order
// they were added and, for alerts, text fields.
//
// Its view is a representative tree that restyling code can walk: a full-screen dimmed root
// holding a rounded visual-effect panel. An alert's panel sits in the middle: on top the title
// and message in a text area, then the text fields, then one row per action across the whole
// panel, a hairline on top of each, in an action area. The panel is as tall as what it shows,
// within the safe area; when the texts are taller than the room they scroll inside the text
// area (wheel or drag) and the fields and actions stay whole below it; when the fields and
// actions are still too tall once the texts have given up all their height, the action rows
// scroll inside the action area in turn, so that every action can be reached and tapped. An action sheet's
// panel sits at the bottom and holds the title and message, then one row per action under a hairline; its
// cancel action stands apart in a panel of its own below. In both, an action's label is its whole row and
// takes a tap anywhere on it. The labels follow later changes of the title and message. An alert is presented
// over its presenter (the presenter does not disappear) with a cross-dissolve; presenting records it on the
// presenter; its first text field, if any, takes the keyboard as it comes in. While it is on top of its
// window it keeps the keys as it keeps the touches: they go to its field that has the keyboard, else to its
// first field, and an alert without fields lets them go nowhere (Escape still closes it), so nothing beneath
// it takes a key; as it goes, the keyboard goes back to the responder that had it when the alert came.
// Tapping an action (the test driver) dismisses the alert, then runs the handler. Owns its actions and
// fields. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/AttributedString.hpp"
#include "platform/ui/controllers/UIAlertAction.hpp"
#include "platform/ui/controllers/UIViewController.hpp"

namespace pf {

class UILabel;
class UIScrollView;
class UITextField;
class UIVisualEffectView;

class UIAlertController : public UIViewController {
public:
    static constexpr CGFloat kAlertWidth = 270;
    // Room around the alert's content and between its parts.
    static constexpr CGFloat kAlertPadding = 16;
    static constexpr CGFloat kAlertSpacing = 12;
    // The height of an alert's action row.
    static constexpr CGFloat kAlertRowHeight = 44;
    // An action sheet: its distance from the screen's sides and bottom, the height of an
    // action's row and the gap above the cancel panel.
    static constexpr CGFloat kSheetMargin = 8;
    static constexpr CGFloat kSheetRowHeight = 57;

    UIAlertController(std::optional<std::string> title, std::optional<std::string> message,
                      UIAlertControllerStyle preferredStyle);

    UIAlertControllerStyle preferredStyle() const { return m_style; }
    void setTitle(std::optional<std::string> title) override;
    const std::optional<std::string>& message() const { return m_message; }
    void setMessage(std::optional<std::string> message);
    // Shown instead of `message` while set.
    const std::optional<AttributedString>& attributedMessage() const { return m_attributedMessage; }
    void setAttributedMessage(std::optional<AttributedString> message);

    void addAction(const std::shared_ptr<UIAlertAction>& action);
    const std::vector<std::shared_ptr<UIAlertAction>>& actions() const { return m_actions; }
    std::shared_ptr<UIAlertAction> preferredAction;

    // Only alerts take text fields (a programming error for action sheets). `configure` runs on
    // the new field at once.
    void addTextField(const std::function<void(UITextField&)>& configure = nullptr);
    const std::vector<std::shared_ptr<UITextField>>& textFields() const { return m_textFields; }

    // The parts of the representative view (made with the view).
    std::shared_ptr<UIVisualEffectView> effectView() const { return m_effectView; }
    std::shared_ptr<UILabel> titleLabel() const { return m_titleLabel; }
    std::shared_ptr<UILabel> messageLabel() const { return m_messageLabel; }
    // An alert's text area, which holds the title and message labels (none for action sheets).
    std::shared_ptr<UIScrollView> textArea() const { return m_textArea; }
    // An alert's action area, which holds its action rows (none for action sheets).
    std::shared_ptr<UIScrollView> actionArea() const { return m_actionArea; }
    const std::vector<std::shared_ptr<UILabel>>& actionLabels() const { return m_actionLabels; }
    // The action sheet's panel of its cancel action (none for alerts and sheets without one).
    std::shared_ptr<UIVisualEffectView> cancelView() const { return m_cancelView; }
    // The hairlines between the actions (current after a layout pass).
    const std::vector<std::shared_ptr<UIView>>& separators() const { return m_separators; }

    // The user taps the action at `index`: the alert is dismissed (animated), then the handler
    // runs. False (nothing done) for a disabled action. An index outside the actions is a
    // programming error. Each action's label takes taps for this.
    bool userTapAction(std::size_t index);
    // The user dismisses the alert with the keyboard's Escape: its cancel action when it has
    // one, else its only action when it has just one (an acknowledgement); false (nothing
    // done) when it asks for a choice between actions none of which cancels.
    bool userCancel();

    void loadView() override;
    // An alert with text fields gives its first field the keyboard when it shows: on the main
    // loop's next turn after it begins to appear, once its view is in the window, unless one
    // of its fields has taken the keyboard meanwhile or it is going away again.
    void viewWillAppear(bool animated) override;

private:
    friend class UIAlertRootView;
    friend class UIViewController;
    // Where the window's keys go while the alert is on top: its field that has the keyboard,
    // else its first field, which takes the keyboard now; none without fields.
    std::shared_ptr<UIResponder> keyResponder();
    void refreshLabels();
    // Places the panels, the sheet's rows and the hairlines (each layout pass of the view).
    void layoutPanels();
    void layoutAlert();
    void layoutSheet();
    std::shared_ptr<UIView> separator(std::size_t index, UIView& parent);
    // Gives an alert's scrolling area the height of what it holds, keeping the place it was
    // scrolled to within what the new size lets it scroll.
    static void fitScrollArea(UIScrollView& area, CGFloat contentHeight);
    // An action's label: its title, centred, in the alert's tint (red when destructive, bold
    // for cancel).
    static void styleActionLabel(UILabel& label, const UIAlertAction& action, CGFloat fontSize);
    void addActionLabel(const std::shared_ptr<UIAlertAction>& action);

    UIAlertControllerStyle m_style;
    std::optional<std::string> m_message;
    std::optional<AttributedString> m_attributedMessage;
    std::vector<std::shared_ptr<UIAlertAction>> m_actions;
    std::vector<std::shared_ptr<UITextField>> m_textFields;
    std::shared_ptr<UIVisualEffectView> m_effectView;
    std::shared_ptr<UIScrollView> m_textArea;
    std::shared_ptr<UIScrollView> m_actionArea;
    std::shared_ptr<UILabel> m_titleLabel;
    std::shared_ptr<UILabel> m_messageLabel;
    std::vector<std::shared_ptr<UILabel>> m_actionLabels;
    std::shared_ptr<UIVisualEffectView> m_cancelView;
    std::vector<std::shared_ptr<UIView>> m_separators;
    bool m_loaded = false;
};

}  // namespace pf
