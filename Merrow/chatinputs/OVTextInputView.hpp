// The chat's free-text entry bar: an emoji text view on the theme's input background image, a
// placeholder label over it, an attachment button inside an attachment area on the left and a
// send button on the right, loaded from the framework's nib "TextInputView".
//
// The bar grows with its text: its intrinsic height is the text view's fitted height plus 16,
// until the fitted height reaches MAX_TEXT_VIEW_HEIGHT (152); from there the bar stays 152
// high and the text view scrolls. The view that holds the bar follows that size through its
// layout; 0.05 s after each user edit the bar calls `sizeDidChangeClosure` when its frame
// height then differs from the height it had at the edit. The send button is enabled exactly
// while the text is not empty and the placeholder shows exactly while it is empty (both
// refreshed on user edits only); sending hands the text as typed to `sendClosure` and disables
// the send button until the next edit, leaving the text in place.
//
// Made through view(...). The bar owns its subviews (the outlets point into them) and its
// closures; it is the emoji delegate of its text view. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Merrow/chatinputs/OVEmojiTextField.hpp"
#include "Merrow/chatinputs/OVEmojiTextFieldDelegate.hpp"
#include "platform/ui/controls/UIButton.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/UIView.hpp"

class OVTextInputView : public pf::UIView, public OVEmojiTextFieldDelegate {
public:
    using SendClosure = std::function<void(const std::string& text)>;
    using Closure = std::function<void()>;

    static constexpr pf::CGFloat MAX_TEXT_VIEW_HEIGHT = 152.0;
    static constexpr const char* kDefaultXibName = "TextInputView";

    explicit OVTextInputView(const pf::Rect& frame = pf::Rect::zero()) : pf::UIView(frame) {}

    // Outlets of the nib (the placeholder label is optional).
    std::shared_ptr<OVEmojiTextField> textInput;
    std::shared_ptr<pf::UILabel> placeholderLabel;
    std::shared_ptr<pf::UIButton> attachmentButton;
    std::shared_ptr<pf::UIButton> sendButton;
    std::shared_ptr<pf::UIView> containerView;
    // The area holding the attachment button; the screens that build the bar show or hide it.
    std::shared_ptr<pf::UIView> attachmentPlaceholder;
    std::shared_ptr<pf::UIImageView> inputContainer;

    // Receives the text when the user sends.
    SendClosure sendClosure;
    // Called after the bar's height changed.
    Closure sizeDidChangeClosure;
    // Called when the attachment button is tapped.
    Closure leftButtonClosure;
    // The bar's frame height as last seen.
    pf::CGFloat lastHeight = 0;

    // A new bar from the nib `xibName` of the framework's bundle (the host's nibs are not
    // asked), with `placeholder` in the placeholder label, the two closures stored and the text
    // emptied (which resets its font). A missing nib, outlet, theme or font is a programming
    // error.
    static std::shared_ptr<OVTextInputView> view(std::optional<std::string> placeholder,
                                                 const std::string& xibName, Closure leftButtonClosure,
                                                 SendClosure sendClosure);
    // The same with the nib "TextInputView" and no attachment closure.
    static std::shared_ptr<OVTextInputView> view(std::optional<std::string> placeholder,
                                                 SendClosure sendClosure);

    // Becomes the text view's emoji delegate, tints the buttons and the cursor with the theme's
    // main colour, puts the theme's send icon and input background in place, then refreshes.
    void awakeFromNib() override;
    // A flexible height, the emoji delegate, no scrolling and the send button disabled. Not
    // called by the framework's screens.
    virtual void setupInputView();
    // With a text: the placeholder hidden and the send button enabled exactly when it is not
    // empty.
    virtual void refreshUI();
    // A user edit: remembers the frame height, invalidates the intrinsic size, refreshes, and
    // checks the height 0.05 s later. While a check is pending the height it will compare with
    // is kept, so that a growth laid out between two quick edits is still told.
    void textViewDidChange(pf::UITextView& textView) override;
    // Calls `sizeDidChangeClosure` when the frame height differs from `lastHeight`, which then
    // takes the frame height.
    virtual void notifySizeChangeIfNecessary();
    // The nib's action "sendButton:" of the send button (named apart from the outlet).
    virtual void sendButtonAction(pf::NSObject& sender);
    // The nib's action of the attachment button: calls `leftButtonClosure` when set.
    virtual void attachmentButtonPressed(pf::NSObject& sender);

    // The growing rule; also sets the text view's scrolling and height constraint.
    pf::Size intrinsicContentSize() const override;

private:
    void sendAction();

    // The height checks scheduled and not run yet.
    int m_pendingSizeChecks = 0;
};
